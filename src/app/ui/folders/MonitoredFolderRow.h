#pragma once

#include "app/access/FolderGrant.h"
#include "app/access/RecommendedFolder.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace kestrune {

class FolderAccess;

// One monitored folder of the setup sheet: its title and access status; expanded, its path, why
// its access failed and a checkbox per purpose it can serve; "Stop Monitoring" after a
// confirmation. Changes grants only through the folder access object.
class MonitoredFolderRow final : public QWidget {
    Q_OBJECT

public:
    MonitoredFolderRow(FolderAccess& access, FolderGrant grant,
                       std::vector<RecommendedFolder> recommended, QWidget* parent = nullptr);

    const FolderGrant& grant() const { return grant_; }
    // The sheet passes each new list's grant of the same id.
    void setGrant(FolderGrant grant);
    // `busy` holds the checkboxes back, `removalDisabled` "Stop Monitoring".
    void setDisabled(bool busy, bool removalDisabled);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    // The open confirmation, if any.
    QMessageBox* confirmation() const { return confirmation_; }

private:
    void refresh();
    void confirmStop();

    FolderAccess& access_;
    FolderGrant grant_;
    std::vector<RecommendedFolder> recommended_;
    bool busy_ = false;

    QToolButton* disclosure_;
    QLabel* title_;
    QLabel* status_;
    QWidget* details_;
    QLabel* path_;
    QLabel* failure_;
    QWidget* purposeRow_;
    std::map<FolderPurpose, QCheckBox*> purposes_;
    QPushButton* stop_;
    QPointer<QMessageBox> confirmation_;
};

} // namespace kestrune
