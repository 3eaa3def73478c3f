#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace kestrune {

class Sheet;
class SheetBinding;

// One sheet of a window, opened and closed by its owner's flag. Its content is made afresh each
// time it opens and goes when it closes; when the person closes it, `dismissed` writes the flag
// back. The sheet shows the desktop's sizes: the window's listing scale does not reach it.
class HostedSheet final : public QObject {
    Q_OBJECT

public:
    HostedSheet(QWidget& window, std::function<QWidget*(Sheet&)> content,
                std::function<void()> dismissed, QObject* parent = nullptr);

    void setPresented(bool presented);
    bool isPresented() const { return presented_; }
    Sheet& sheet() const { return *sheet_; }
    QWidget* content() const { return content_; }

private:
    void finished();

    Sheet* sheet_;
    SheetBinding* binding_;
    std::function<QWidget*(Sheet&)> make_;
    std::function<void()> dismissed_;
    QPointer<QWidget> content_;
    bool presented_ = false;
};

} // namespace kestrune
