#pragma once

#include "core/history/HistoryExport.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;

namespace kestrune {

class FilePanels;
class FileSystem;
class SegmentedControl;
class Sheet;
struct StorageHistory;

// The sheet that writes the events of the current view to a CSV or JSON file: the format, whether
// private details stay in, then a save panel modal to the sheet. The file is rendered and written
// atomically off the main thread; meanwhile the sheet is disabled and cannot be dismissed. A
// written file closes the sheet; a failure stays in it as a message. Every opening starts afresh.
class ExportHistoryView final : public QWidget {
    Q_OBJECT

public:
    // Holds the report as it is shared, never a copy of it.
    ExportHistoryView(std::shared_ptr<const HistoryExport> report, Sheet& sheet, FilePanels& panels,
                      FileSystem& files);

    HistoryExport::Format format() const { return format_; }
    bool saving() const { return saving_; }
    const std::optional<std::string>& error() const { return error_; }

    QAbstractButton* formatButton(HistoryExport::Format format) const;
    // Offers the storage history as a CSV table besides the events ("Storage CSV").
    void setStorageHistory(std::shared_ptr<const StorageHistory> history);
    QAbstractButton* storageButton() const { return storageCsv_; }
    bool storageChosen() const { return storageChosen_; }
    QCheckBox* privateDetailsToggle() const { return privateDetails_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* errorLabel() const { return errorLabel_; }

    // Asks for a location and writes the file there; nothing while a panel or a write is open.
    QCoro::Task<> save();

signals:
    // A write ended, written or not.
    void saveEnded();

private:
    void refresh();

    std::shared_ptr<const HistoryExport> report_;
    Sheet& sheet_;
    FilePanels& panels_;
    FileSystem& files_;
    HistoryExport::Format format_ = HistoryExport::Format::csv;
    bool choosing_ = false;
    bool saving_ = false;
    std::optional<std::string> error_;

    std::shared_ptr<const StorageHistory> storage_;
    bool storageChosen_ = false;
    SegmentedControl* formats_ = nullptr;
    QAbstractButton* csv_ = nullptr;
    QAbstractButton* json_ = nullptr;
    QAbstractButton* storageCsv_ = nullptr;
    QCheckBox* privateDetails_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* export_ = nullptr;
};

} // namespace kestrune
