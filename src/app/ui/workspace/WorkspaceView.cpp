#include "app/ui/workspace/WorkspaceView.h"

#include "app/model/AppModel.h"
#include "app/platform/SystemEvents.h"
#include "app/platform/Translated.h"
#include "app/storage/StorageHistoryService.h"
#include "app/ui/history/ExportHistoryView.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/Alert.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/PaintBands.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/SlicedShape.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/workspace/ContentPane.h"
#include "app/ui/workspace/HistoryListView.h"
#include "app/ui/workspace/HostedSheet.h"
#include "app/ui/workspace/InspectorPane.h"
#include "app/ui/workspace/SearchField.h"
#include "app/ui/workspace/Sidebar.h"
#include "app/ui/workspace/Toolbar.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrune {

namespace {

QMessageBox* attentionAlert(QWidget* parent) {
    QMessageBox* alert = makeAlert(QMessageBox::Warning, QStringLiteral("Kestrune"),
                                   translated("Kestrune needs your attention"), parent);
    alert->setDefaultButton(addAlertButton(*alert, translated("OK"), QMessageBox::AcceptRole));
    Typography::setListingTextScale(*alert, 1.0);
    // The window under the alert takes no keys while it is open: the alert takes Quit, and the
    // quit closes it, unless an open sheet refuses the quit.
    QAction* quit = quitActionOf(*alert);
    QObject::connect(quit, &QAction::triggered, alert, [alert] {
        if (!Sheet::anyPreventsQuit()) {
            alert->done(QMessageBox::Ok);
        }
    });
    return alert;
}

// What lies under the inspector where it lies over the content: the canvas, and a line along its
// leading edge.
class InspectorBackdrop final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::canvas.resolve(*this));
        painter.fillRect(QRect(0, 0, 1, height()),
                         withOpacity(palette().color(QPalette::Mid), 0.6));
    }
};

std::optional<std::string> selectedId(const AppModel& model) {
    return model.selected() ? std::optional(model.selected()->id) : std::nullopt;
}

} // namespace

WorkspaceView::WorkspaceView(AppModel& model, WorkspaceServices services, QWidget* parent)
    : QWidget(parent), model_(model), services_(std::move(services)) {
    setMinimumSize(minimumWidth, minimumHeight);
    // paintEvent covers the whole window: Qt need not fill it with the palette's colour first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(Typography::font(12));
    tint(*this, QPalette::Highlight, Theme::accent);
    Typography::setListingTextScale(*this, static_cast<qreal>(model_.listingTextSize()) / 13);

    toolbar_ = new Toolbar(model_, services_.appearance, this, services_.icons);
    toolbar_->setFixedHeight(toolbarHeight);
    sidebar_ = new Sidebar(
        model_, [this](WorkspaceDestination destination) { navigate(destination); }, this,
        services_.icons);
    sidebar_->setPreferredWidth(sidebarWidthIn(width()));
    content_ =
        new ContentPane(model_, state_, services_.paths, services_.hosted, this, services_.icons);
    inspectorDivider_ = dividerLine(QFrame::VLine, this);
    inspectorBackdrop_ = new InspectorBackdrop(this);
    inspectorBackdrop_->hide();
    inspector_ =
        new InspectorPane(model_, state_, services_.hosted, this, services_.icons, services_.paths);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar_);
    column->addWidget(dividerLine(QFrame::HLine, this));
    row_ = new QHBoxLayout;
    row_->setSpacing(0);
    row_->addWidget(sidebar_);
    row_->addWidget(dividerLine(QFrame::VLine, this));
    row_->addWidget(content_, 1);
    row_->addWidget(inspectorDivider_);
    row_->addWidget(inspector_);
    column->addLayout(row_, 1);

    connect(&model_, &AppModel::listingTextSizeChanged, this, [this] {
        Typography::setListingTextScale(*this, static_cast<qreal>(model_.listingTextSize()) / 13);
        // The list reads the scale when it lays its rows out again.
        content_->historyList()->rebuild();
    });

    buildSheets();

    connect(&model_, &AppModel::selectedChanged, this, [this] {
        state_.selectionChanged(selectedId(model_));
        layOutInspector();
    });
    state_.rememberSelection(selectedId(model_));
    connect(&model_, &AppModel::workspaceChanged, this,
            [this] { state_.destinationChanged(model_.workspace()); });
    connect(&state_, &WorkspaceViewState::inspectorVisibleChanged, this,
            &WorkspaceView::layOutInspector);
    connect(&state_, &WorkspaceViewState::folderInspectorActiveChanged, this,
            &WorkspaceView::layOutInspector);
    layOutInspector();

    if (services_.systemEvents) {
        connect(services_.systemEvents, &SystemEvents::applicationBecameActive, this,
                &WorkspaceView::activated);
    } else {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) {
                        activated();
                    }
                });
    }

    connect(&ApplicationRequests::shared(), &ApplicationRequests::focusSearch, this,
            &WorkspaceView::focusSearch);

    if (services_.computerName) {
        QCoro::Task<> naming = showComputerName();
    }
}

WorkspaceView::~WorkspaceView() {
    // The panes refer to the view state, a member: they go first.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void WorkspaceView::buildSheets() {
    const auto sheet = [this](HostedViews::SheetContent content, std::function<void()> dismissed) {
        return new HostedSheet(
            *this, [this, content](Sheet& sheet) { return content(model_, sheet); },
            std::move(dismissed), this);
    };
    const HostedViews& hosted = services_.hosted;
    folderSetup_ = sheet(hosted.folderManager, [this] { model_.setFolderManagerPresented(false); });
    saveSnapshot_ = sheet(hosted.saveSnapshot, [this] { model_.setSaveSnapshotPresented(false); });
    import_ = sheet(hosted.importHistory, [this] {
        if (services_.dismissImport) {
            services_.dismissImport();
        }
    });
    export_ = new HostedSheet(
        *this,
        [this](Sheet& sheet) {
            QWidget* content = services_.hosted.exportHistory(model_.exportReport(), sheet);
            if (auto* view = qobject_cast<ExportHistoryView*>(content)) {
                view->setStorageHistory(storageHistoryOf(model_).history());
            }
            return content;
        },
        [this] { model_.clearExportReport(); }, this);
    coverage_ = sheet(hosted.observationCoverage, [this] { state_.setCoveragePresented(false); });

    // Before the window shows, the flags wait: showing it opens what they ask for.
    const auto follow = [this](HostedSheet* target, auto presented) {
        return [this, target, presented] {
            if (shown_) {
                target->setPresented(presented());
                raiseAlerts();
            }
        };
    };
    for (HostedSheet* hosted : {folderSetup_, saveSnapshot_, import_, export_, coverage_}) {
        connect(&hosted->sheet(), &QDialog::finished, this, &WorkspaceView::raiseAlerts);
    }
    connect(&model_, &AppModel::folderManagerPresentedChanged, this,
            follow(folderSetup_, [this] { return model_.folderManagerPresented(); }));
    connect(&model_, &AppModel::saveSnapshotPresentedChanged, this,
            follow(saveSnapshot_, [this] { return model_.saveSnapshotPresented(); }));
    connect(&model_, &AppModel::exportReportChanged, this,
            follow(export_, [this] { return model_.exportReport() != nullptr; }));
    connect(&state_, &WorkspaceViewState::coveragePresentedChanged, this,
            follow(coverage_, [this] { return state_.coveragePresented(); }));

    alert_ = attentionAlert(this);
    // Every way the alert ends clears the error.
    connect(alert_, &QDialog::finished, this, [this] { model_.setError(std::nullopt); });
    connect(&model_, &AppModel::errorChanged, this, &WorkspaceView::showError);
    noticeAlert_ = attentionAlert(this);
    connect(noticeAlert_, &QDialog::finished, this, [this] { model_.clearNotice(); });
    connect(&model_, &AppModel::noticeChanged, this, &WorkspaceView::showNotice);
}

void WorkspaceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) {
        return;
    }
    shown_ = true;
    state_.shown(model_.workspace());
    // Flags the model raised before the window existed.
    folderSetup_->setPresented(model_.folderManagerPresented());
    saveSnapshot_->setPresented(model_.saveSnapshotPresented());
    export_->setPresented(model_.exportReport() != nullptr);
    import_->setPresented(importRequested_);
    coverage_->setPresented(state_.coveragePresented());
    showError();
    showNotice();
}

void WorkspaceView::setImportRequest(bool presented, bool inSettings) {
    importRequested_ = presented && !inSettings;
    if (shown_) {
        import_->setPresented(importRequested_);
        raiseAlerts();
    }
}

void WorkspaceView::showError() {
    showAlert(*alert_, model_.error());
}

void WorkspaceView::showNotice() {
    showAlert(*noticeAlert_, model_.notice());
}

void WorkspaceView::showAlert(QMessageBox& alert, const std::optional<std::string>& text) {
    if (!text) {
        if (alert.isVisible()) {
            alert.done(QMessageBox::Ok);
        }
        return;
    }
    alert.setInformativeText(QString::fromStdString(*text));
    // The message is data: never markup.
    if (auto* message = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        message->setTextFormat(Qt::PlainText);
    }
    if (!alert.isVisible() && isVisible()) {
        if (QWidget* above = alertParent(); alert.parentWidget() != above) {
            alert.setParent(above, alert.windowFlags());
        }
        alert.open();
    }
}

QWidget* WorkspaceView::alertParent() const {
    for (HostedSheet* hosted : {folderSetup_, saveSnapshot_, import_, export_, coverage_}) {
        if (hosted->sheet().isVisible()) {
            return &hosted->sheet();
        }
    }
    return const_cast<WorkspaceView*>(this);
}

void WorkspaceView::raiseAlerts() {
    QWidget* above = alertParent();
    for (QMessageBox* alert : {alert_, noticeAlert_}) {
        if (alert->parentWidget() != above) {
            // Hidden, not finished: the error or notice it shows stays.
            alert->hide();
            alert->setParent(above, alert->windowFlags());
        }
    }
    showError();
    showNotice();
}

void WorkspaceView::navigate(WorkspaceDestination destination) {
    model_.navigate(destination, true);
    if (destination == WorkspaceDestination::folderSizes) {
        state_.openFolderSizes();
    }
}

void WorkspaceView::focusSearch() {
    SearchField* field =
        content_->showsMemory() ? content_->memorySearch() : content_->historySearch();
    field->focusSearch();
    state_.setSearchFocused(true);
}

void WorkspaceView::activated() {
    if (services_.resumePermissionSetup) {
        // Runs on by itself; the model opens the folder setup when it decides to.
        QCoro::Task<> resuming = services_.resumePermissionSetup();
    }
}

QCoro::Task<> WorkspaceView::showComputerName() {
    const QPointer<WorkspaceView> self(this);
    QCoro::Task<std::string> lookUp = services_.computerName();
    const std::string name = co_await lookUp;
    if (self) {
        self->sidebar_->setComputerName(QString::fromStdString(name));
    }
}

void WorkspaceView::layOutInspector() {
    const bool overlays = inspectorOverlays(width());
    sidebar_->setPreferredWidth(sidebarWidthIn(width()));
    if (overlays != overlaid_) {
        overlaid_ = overlays;
        // Over the content the inspector is placed by hand; beside it, the row lays it out.
        if (overlays) {
            row_->removeWidget(inspectorDivider_);
            row_->removeWidget(inspector_);
        } else {
            row_->addWidget(inspectorDivider_);
            row_->addWidget(inspector_);
        }
    }
    // Over the content, the overview would only hide the list: the inspector comes with
    // something to inspect.
    const bool visible =
        state_.inspectorVisible() &&
        (!overlays || inspectorContent(state_.folderInspectorActive(), model_.selected()) !=
                          InspectorContent::overview);
    inspectorDivider_->setVisible(visible && !overlays);
    inspectorBackdrop_->setVisible(visible && overlays);
    inspector_->setVisible(visible);
    if (!visible) {
        return;
    }
    const double preferred = preferredInspectorWidth(state_.folderInspectorActive(),
                                                     model_.selected(), services_.textWidth);
    int inspectorWide = static_cast<int>(inspectorWidth(width(), preferred));
    if (overlays) {
        // A language whose titles widen the sidebar still leaves some of the content in view.
        inspectorWide = std::max(0, std::min(inspectorWide, width() - sidebar_->width() - 1 - 48));
    }
    inspector_->setFixedWidth(inspectorWide);
    if (overlays) {
        const int top = toolbarHeight + 1;
        // At the trailing edge: right to left, the left one.
        const QRect pane(width() - inspectorWide, top, inspectorWide, height() - top);
        inspectorBackdrop_->setGeometry(
            QStyle::visualRect(layoutDirection(), rect(), pane.adjusted(-1, 0, 0, 0)));
        inspector_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), pane));
        inspectorBackdrop_->raise();
        inspector_->raise();
    }
}

void WorkspaceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutInspector();
}

namespace {

// The sidebar's gradient, kept as pixels: a gradient is filled through the raster engine's spans,
// which it splits across its own threads and waits for once a fill is 96 rows or more.
QPixmap sidebarBackdrop(QSize size, const QColor& top, const QColor& bottom, qreal ratio) {
    const QString key = QStringLiteral("sidebar-backdrop/%1x%2@%3/")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio, 0, 'g', 17) +
                        colourKey(top) + '/' + colourKey(bottom);
    QPixmap kept;
    if (QPixmapCache::find(key, &kept)) {
        return kept;
    }
    QImage image(QSize(static_cast<int>(std::ceil(size.width() * ratio)),
                       static_cast<int>(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        const QRectF box(0, 0, size.width(), size.height());
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillRect(box, gradient);
    }
    kept = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, kept);
    return kept;
}

} // namespace

void WorkspaceView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QColor canvas = Theme::canvas.resolve(*this);
    const QColor toolbar = Theme::detailBackground.resolve(*this);
    const QRect sidebar = sidebar_->geometry();
    const QPixmap backdrop =
        sidebarBackdrop(sidebar.size(), Theme::sidebarTop.resolve(*this),
                        Theme::sidebarBottom.resolve(*this), devicePixelRatio());
    // Rect by rect of what is repainted: under a clip of several rects even a plain colour is
    // filled through the spans, and a rect's own clip takes the direct fills and copies.
    // And in bands: a tall part under a clip of other rects is still blended row by row, split
    // across Qt's painting threads.
    for (const QRect& part : event->region()) {
        painter.setClipRect(part);
        paintInBands(painter, part, [&] {
            painter.fillRect(part, canvas);
            painter.fillRect(toolbar_->geometry(), toolbar);
            painter.drawPixmap(sidebar.topLeft(), backdrop);
        });
    }
}

} // namespace kestrune
