#pragma once

#include <QWidget>

class QVBoxLayout;

namespace kestrune {

// A window of the application's own that floats over others without the desktop's frame (the
// search panel): a line in the controls' edge colour round it, inside the window, sets it apart
// from a light list or window under it in both appearances. No shadow: that needs a translucent
// window, which an X11 session without a compositor fills black. Its content goes into
// `content()`, a column inside the line.
class PanelFrame final : public QWidget {
public:
    explicit PanelFrame(Qt::WindowFlags flags, QWidget* parent = nullptr);

    QVBoxLayout* content() const { return content_; }
    static constexpr int lineWidth = 1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* content_;
};

} // namespace kestrune
