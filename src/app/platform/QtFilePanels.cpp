/*
 * Shows open and save panels without blocking: each is a coroutine that opens a Qt dialog,
 * suspends until it ends and returns the chosen paths. Open panels can have a validator, which
 * ValidatingFileDialog consults before it lets itself close. Both kinds get their size and
 * position from place(), and both cope with a dialog destroyed while they wait, reporting it as no
 * choice.
 */
#include "app/platform/FilePanels.h"

#include "app/platform/BackgroundWork.h"
#include "core/platform/Paths.h"
#include "core/platform/XdgUserDirs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPromise>
#include <QScreen>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace kestrune {
namespace {

QString qt(const std::string& text) {
    return QString::fromUtf8(text);
}

// A file dialog that lets a request refuse the selection and stay open.
class ValidatingFileDialog final : public QFileDialog {
public:
    explicit ValidatingFileDialog(
        std::function<std::optional<std::string>(const std::string&)> validate)
        : validate_(std::move(validate)) {}

    // Returning without calling the base class keeps the dialog open, and finished() is not
    // emitted. The files are checked in order and the first refusal ends the check, so one message
    // is shown even if several files would be refused. The validator gets the path in the file
    // system's encoding, as choose() returns it.
    void accept() override {
        if (validate_) {
            for (const QString& file : selectedFiles()) {
                if (auto refusal = validate_(QFile::encodeName(file).toStdString())) {
                    // Shown without a nested event loop; the panel stays open behind it.
                    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), qt(*refusal),
                                                QMessageBox::Ok, this);
                    box->setTextFormat(Qt::PlainText);
                    // Nothing keeps a pointer to the box, so it deletes itself once closed.
                    box->setAttribute(Qt::WA_DeleteOnClose);
                    box->open();
                    return;
                }
            }
        }
        QFileDialog::accept();
    }

private:
    std::function<std::optional<std::string>(const std::string&)> validate_;
};

// The documents folder where it is one, else the home folder.
std::string documentsOrHome(const std::string& home) {
    const std::string documents =
        XdgUserDirs::documentFolders(home, XdgUserDirs::configHome(home)).front();
    // The overload with an error code does not throw for a missing or unreadable path; such a path
    // counts as no folder and the home folder is used.
    std::error_code failure;
    return std::filesystem::is_directory(documents, failure) ? documents : home;
}

// At most 720 by 480, and 40 points inside the visible area of the active window's screen.
void place(QFileDialog& dialog) {
    QScreen* screen = QApplication::activeWindow() ? QApplication::activeWindow()->screen()
                                                   : QGuiApplication::primaryScreen();
    // Without a screen a fixed area stands in, so the arithmetic below still has positive sizes.
    const QRect visible = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    dialog.setMaximumSize(visible.width() - 40, visible.height() - 40);
    // The opening size, which the user may enlarge up to the maximum above. An area of 1280 by 800
    // gives 720 by 480; one of 700 by 500 gives 660 by 420.
    QRect frame(0, 0, std::min(visible.width() - 40, 720), std::min(visible.height() - 80, 480));
    frame.moveCenter(visible.center());
    dialog.setGeometry(frame);
}

void configure(ValidatingFileDialog& dialog, const OpenPanelRequest& request) {
    // Qt's own dialog: the desktop's native one cannot validate a selection or pick several
    // folders.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly);
    const bool folders = request.choose == OpenPanelRequest::Choose::folders;
    if (folders) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(request.allowsMultiple ? QFileDialog::ExistingFiles
                                                  : QFileDialog::ExistingFile);
    }
    if (folders && request.allowsMultiple) {
        // Directory mode lets the user pick one folder, so the selection mode is changed on the
        // views themselves. This comes after setFileMode(), which sets it too, and relies on Qt's
        // own dialog, whose views are child widgets.
        for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
    }
    QDir::Filters filters =
        folders ? QDir::AllDirs | QDir::NoDotAndDotDot : QDir::AllEntries | QDir::NoDotAndDotDot;
    if (request.showsHidden) {
        filters |= QDir::Hidden;
    }
    dialog.setFilter(filters);
    dialog.setWindowTitle(qt(request.title));
    dialog.setLabelText(QFileDialog::Accept, qt(request.prompt));
    if (request.directory) {
        dialog.setDirectory(qt(*request.directory));
    }
    // Puts the message in a new row below the dialog's own, across all columns. If the layout is
    // not a grid, the message is left out and the dialog still works.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        std::string text = request.message;
        if (request.accessoryText) {
            text += "\n" + *request.accessoryText;
        }
        auto* label = new QLabel(qt(text), &dialog);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    place(dialog);
}

} // namespace

// The request is taken by value so that it lives in the coroutine while it is suspended.
// Cancelling gives an empty list.
QCoro::Task<std::vector<std::string>> QtFilePanels::choose(OpenPanelRequest request) {
    QPointer<ValidatingFileDialog> dialog = new ValidatingFileDialog(request.validate);
    configure(*dialog, request);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::vector<std::string> chosen;
    // The dialog may have been destroyed during the wait, which clears the QPointer; it must not
    // be touched then.
    if (!dialog) {
        co_return chosen;
    }
    if (result == QDialog::Accepted) {
        for (const QString& file : dialog->selectedFiles()) {
            chosen.push_back(QFile::encodeName(file).toStdString());
        }
    }
    // Deferred, because the coroutine may be resumed from within the dialog's own finished()
    // signal.
    dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<std::optional<std::string>> QtFilePanels::save(SavePanelRequest request,
                                                           QWidget* owner) {
    if (!request.directory) {
        const QPointer<QWidget> stays(owner);
        // Reads the user's folder settings and looks at the folder: off the main thread.
        QFuture<std::string> finding =
            BackgroundWork::run([home = Paths::home()] { return documentsOrHome(home); });
        request.directory = co_await finding;
        // Tells an owner that died during the lookup from a caller that passed none: a null owner
        // goes on to a dialog without a parent. The raw pointer is tested here, not followed.
        if (owner && !stays) {
            co_return std::nullopt;
        }
    }
    auto* dialog = new QFileDialog(owner);
    // Qt's own dialog, like the open panels: the native one is not modal to a sheet everywhere.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(qt(request.title));
    dialog->setNameFilter(qt(request.nameFilter));
    dialog->setDefaultSuffix(qt(request.defaultSuffix));
    dialog->setDirectory(qt(*request.directory));
    dialog->selectFile(qt(request.proposedName));
    place(*dialog);

    // Ends once: with the dialog's answer, or with nothing when it is destroyed along with its
    // owner before it finished.
    auto outcome = std::make_shared<QPromise<std::optional<std::string>>>();
    outcome->start();
    const auto end = [outcome](std::optional<std::string> path) {
        // Closing normally gets here twice: first from finished(), then from destroyed() after
        // deleteLater(). The second call finds the future finished and leaves the answer as it is.
        if (!outcome->future().isFinished()) {
            outcome->addResult(std::move(path));
            outcome->finish();
        }
    };
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, end](int result) {
        std::optional<std::string> path;
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty()) {
            path = QFile::encodeName(files.front()).toStdString();
        }
        end(std::move(path));
        dialog->deleteLater();
    });
    // Captures `end` but not the dialog, since destroyed() comes when the file dialog part of the
    // object is already gone. The shared promise outlives the dialog.
    QObject::connect(dialog, &QObject::destroyed, [end] { end(std::nullopt); });
    QFuture<std::optional<std::string>> answered = outcome->future();
    dialog->open();
    // Waits on the promise rather than on finished(), which would not come if the owner took the
    // dialog down with it.
    const std::optional<std::string> path = co_await answered;
    co_return path;
}

} // namespace kestrune
