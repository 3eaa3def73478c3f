#pragma once

#include <string>

namespace kestrune {

// The desktop's clipboard for copying: each copy clears it and leaves one plain string.
class Pasteboard {
public:
    Pasteboard() = default;
    virtual ~Pasteboard() = default;
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    virtual void copyText(const std::string& text) = 0;
};

// The application's clipboard (QGuiApplication::clipboard()).
class SystemPasteboard final : public Pasteboard {
public:
    void copyText(const std::string& text) override;
};

} // namespace kestrune
