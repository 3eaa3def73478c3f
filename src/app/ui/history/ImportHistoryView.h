#pragma once

#include <QWidget>

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrune {

class AppModel;
class Sheet;
struct Event;
struct ImportSelection;

// The sheet in which the person reviews the package history of the last seven days and adds the
// new records to the journal. A view over the model's import state: it starts no read when shown,
// never closes itself (the model clears the flag after a saved import), and keeps only whether
// routine records are included, which starts off at every opening. Serves the main window and the
// settings window.
class ImportHistoryView final : public QWidget {
    Q_OBJECT

public:
    ImportHistoryView(AppModel& model, Sheet& sheet);

    ImportSelection selection() const;
    // Rows are made this many at a time.
    static constexpr std::size_t rowBatch = 40;

    QCheckBox* routineToggle() const { return routine_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Present only in the error state.
    QPushButton* tryAgainButton() const { return tryAgain_; }
    // The texts shown in the middle section and under it, in order.
    QStringList middleTexts() const;

private:
    void refresh();
    void rebuildList(const ImportSelection& shown);
    // The next batch of the listed records' rows, below the others.
    void addRows();
    void refreshControls();

    AppModel& model_;
    std::set<std::string> importedIDs_;
    // The preview's records that package events already show.
    std::set<std::string> recordedIDs_;
    // The listed rows' ids, each marked whether it is imported or recorded.
    std::vector<std::string> listed_;
    // The rows the list shows, of which the first `rowsBuilt_` are made.
    std::shared_ptr<const std::vector<Event>> listedRows_;
    std::size_t rowsBuilt_ = 0;
    QVBoxLayout* rowsLayout_ = nullptr;
    QWidget* reading_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    QWidget* preview_ = nullptr;
    QLabel* dates_ = nullptr;
    QCheckBox* routine_ = nullptr;
    QWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* skipped_ = nullptr;
    QLabel* damaged_ = nullptr;
    QLabel* leftOut_ = nullptr;
    QLabel* allImported_ = nullptr;
    QPushButton* tryAgain_ = nullptr;
    QLabel* pausedNote_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* import_ = nullptr;
};

} // namespace kestrune
