#pragma once

#include "app/platform/Clipboard.h"
#include "core/memory/ClipboardOffer.h"

#include <utility>

namespace kestrune {

// A clipboard whose changes a test makes: copy() offers a content at once, as the reader does on
// the main thread once it has read it; writes are kept and offered back, as the desktop would.
class FakeClipboard final : public Clipboard {
public:
    std::optional<std::string> unavailable() const override { return unavailableText; }
    std::optional<std::string> withoutApplications() const override {
        return withoutApplicationsText;
    }
    std::optional<DesktopSession> session() const override { return knownSession; }
    void start() override {
        watching = true;
        ++starts;
    }
    void stop() override { watching = false; }
    std::uint64_t change() const override { return change_; }
    std::uint64_t write(const std::vector<std::pair<std::string, Bytes>>& contents) override {
        written = contents;
        ClipboardOffer offer;
        for (const auto& [type, bytes] : contents) {
            offer.types.push_back(type);
            offer.contents.emplace(type, bytes);
        }
        offer.types.emplace_back(ClipboardOffer::ownType);
        return copy(std::move(offer));
    }

    // A new content: offered while watching (numbered as the next change), else only counted.
    std::uint64_t copy(ClipboardOffer offer) {
        offer.change = ++change_;
        if (watching) {
            emit offered(offer);
        }
        return offer.change;
    }
    // A text copied in `source`: by default a text editor that names itself.
    std::uint64_t copyText(const std::string& text) { return copyText(text, editor()); }
    std::uint64_t copyText(const std::string& text, ApplicationNames source) {
        ClipboardOffer offer;
        offer.types = {std::string(ClipboardOffer::textType)};
        offer.contents.emplace(std::string(ClipboardOffer::textType), bytesOf(text));
        offer.owner = std::move(source);
        return copy(std::move(offer));
    }
    static ApplicationNames editor() {
        ApplicationNames names;
        names.id = "org.gnome.TextEditor";
        names.name = "Text Editor";
        names.entry = true;
        return names;
    }
    // A change that overtakes what is being read: the next offer will carry a newer number.
    void changeUnseen() { ++change_; }

    std::optional<std::string> unavailableText;
    std::optional<std::string> withoutApplicationsText;
    std::optional<DesktopSession> knownSession;
    bool watching = false;
    int starts = 0;
    std::vector<std::pair<std::string, Bytes>> written;

private:
    std::uint64_t change_ = 0;
};

} // namespace kestrune
