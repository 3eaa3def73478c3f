/*
 * Checks how a clipboard offer becomes a memory record, or none. An offer carries the announced
 * types, the contents that were read, and the names of the clipboard's owner and of the
 * application in front. The helpers build such offers and pass them to ClipboardRecording::record
 * with a fixed time and a set of rules. The tests then cover the kind of content chosen, the size
 * limits, the reasons to skip a copy, the source that is named, and the comparison with the newest
 * item.
 */
#include "core/memory/ClipboardOffer.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Handed to record as the current time, so a timestamp can be compared exactly.
constexpr Date now(800'000'000);

// Each type given here is both announced and delivered. Tests that need a type announced without
// contents add it to types afterwards.
ClipboardOffer offerOf(std::initializer_list<std::pair<std::string_view, Bytes>> contents) {
    ClipboardOffer offer;
    for (const auto& [type, bytes] : contents) {
        offer.types.emplace_back(type);
        offer.contents.emplace(std::string(type), bytes);
    }
    return offer;
}

ClipboardOffer textOffer(const std::string& text) {
    return offerOf({{ClipboardOffer::textType, bytesOf(text)}});
}

ApplicationNames namesOf(std::string id, std::optional<std::string> name = std::nullopt,
                         std::vector<std::string> aliases = {}) {
    ApplicationNames names;
    names.id = std::move(id);
    names.name = std::move(name);
    names.aliases = std::move(aliases);
    return names;
}

// Recorded unless `excluded` is named, with copies from unnamed sources recorded too unless the
// test says otherwise.
std::optional<MemoryRecord> recordOf(const ClipboardOffer& offer, const std::string& excluded = "",
                                     bool unidentified = true) {
    ClipboardRecording::RecordingRules rules;
    // Captures `excluded` by reference, which is enough because the rules are local to this call.
    // The default empty string excludes none of the IDs the tests use.
    rules.excluded = [&](const std::string& id) { return id == excluded; };
    rules.unidentified = unidentified;
    return ClipboardRecording::record(offer, now, rules);
}

TEST(ClipboardRecording, TextKinds) {
    struct Case {
        std::string text;
        std::optional<std::string> contentType;
    };
    // A text is a URL when the whole of it is one http or https address, whatever the case of the
    // scheme. A colour is "#" with three or six hex digits, so the seven of "#abcdef0" make it
    // plain text. The limit is 65,536 bytes, inclusive; one byte more gives no record, and neither
    // does empty text.
    const std::vector<Case> cases = {
        {"hello", "Text"},
        {"HTTPS://Example.org/a", "URL"},
        {"http://example.org", "URL"},
        {"ftp://example.org", "Text"},
        {"http://example.org and more", "Text"},
        {"#fff", "Color"},
        {"#A0b1C2", "Color"},
        {"#abcdef0", "Text"},
        {"colour #fff", "Text"},
        {std::string(65'536, 'a'), "Text"},
        {std::string(65'537, 'a'), std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto record = recordOf(textOffer(c.text));
        // A missing record is read as nullopt, the result expected for empty and oversized text.
        // The message is cut to 40 characters so that a failure does not print 64 KB.
        EXPECT_EQ(record ? record->contentType : std::nullopt, c.contentType)
            << c.text.substr(0, 40);
    }
}

TEST(ClipboardRecording, TextRecordFields) {
    const std::string text = "first line\nsecond line " + std::string(200, 'x');
    ClipboardOffer offer = textOffer(text);
    offer.owner = namesOf("org.gnome.TextEditor", "Text Editor");
    const auto record = recordOf(offer);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, MemoryRecord::Kind::clipboard);
    // The title is one line of at most 120 characters: the line break becomes a space, the two
    // lines take 23 characters, and 97 of the 200 x's fill the rest. The text itself is kept
    // whole.
    EXPECT_EQ(record->title, ("first line second line " + std::string(97, 'x')));
    EXPECT_EQ(record->text, text);
    EXPECT_EQ(record->bytes, static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(record->pasteboardType, ClipboardOffer::textType);
    EXPECT_EQ(record->appID, "org.gnome.TextEditor");
    EXPECT_EQ(record->appName, "Text Editor");
    EXPECT_EQ(record->timestamp, now);
    EXPECT_FALSE(record->pinned);
}

TEST(ClipboardRecording, TextThatIsNotUtf8IsRepaired) {
    // 0xE9 starts a longer UTF-8 sequence, but a space follows, and 0xFF cannot occur in UTF-8 at
    // all. Each is replaced by U+FFFD, the bytes EF BF BD, and the copy is still recorded.
    const auto record = recordOf(textOffer("caf\xe9 \xff"));
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->text);
    EXPECT_EQ(*record->text, "caf\xef\xbf\xbd \xef\xbf\xbd");
}

TEST(ClipboardRecording, FilesFromUriLists) {
    // The first file in the list counts; comment lines are passed over, percent escapes are
    // decoded, and "localhost" is accepted as the host. A list with no usable file address, or
    // with a broken escape such as "%zz", gives no path.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"file:///home/ada/Report%20Final.pdf\r\n", "/home/ada/Report Final.pdf"},
        {"# comment\r\nfile:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n", "/tmp/a.txt"},
        {"file://localhost/tmp/dir/", "/tmp/dir/"},
        {"https://example.org/\r\n", std::nullopt},
        {"file:///bad%zz", std::nullopt},
    };
    for (const auto& [list, path] : cases) {
        // Plain text is offered beside the list, so a list that yields no file shows up as a
        // "Text" record and not as a missing one.
        ClipboardOffer offer = offerOf({{ClipboardOffer::uriListType, bytesOf(list)},
                                        {ClipboardOffer::textType, bytesOf("fallback")}});
        const auto record = recordOf(offer);
        ASSERT_TRUE(record) << list;
        if (path) {
            EXPECT_EQ(record->contentType, "File") << list;
            EXPECT_EQ(record->path, *path);
            EXPECT_EQ(record->pasteboardType, ClipboardOffer::uriListType);
        } else {
            EXPECT_EQ(record->contentType, "Text") << list;
        }
    }
    // The title is the decoded file name, while the text keeps the address as it was written,
    // without its line ending.
    const auto report = recordOf(offerOf(
        {{ClipboardOffer::uriListType, bytesOf("file:///home/ada/Report%20Final.pdf\r\n")}}));
    EXPECT_EQ(report->title, "Report Final.pdf");
    EXPECT_EQ(report->text, "file:///home/ada/Report%20Final.pdf");
}

TEST(ClipboardRecording, RichTextAndImagesWithinTheirLimits) {
    // One million bytes is the largest payload accepted, so this one is exactly at the limit.
    const Bytes rtf(1'000'000, 'r');
    auto rich = recordOf(
        offerOf({{ClipboardOffer::textType, bytesOf("bold")}, {ClipboardOffer::rtfType, rtf}}));
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->contentType, "Rich Text");
    EXPECT_EQ(rich->payload, rtf);
    EXPECT_EQ(rich->text, "bold");
    // The size is that of the RTF payload; the four bytes of the plain text are not added.
    EXPECT_EQ(rich->bytes, 1'000'000);
    // One byte over the limit drops the rich form, but the text offered with it is still recorded.
    auto plain = recordOf(offerOf({{ClipboardOffer::textType, bytesOf("bold")},
                                   {ClipboardOffer::rtfType, Bytes(1'000'001, 'r')}}));
    EXPECT_EQ(plain->contentType, "Text");

    auto image = recordOf(offerOf({{ClipboardOffer::pngType, Bytes(1'000'000, 'p')}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->contentType, "Image");
    EXPECT_EQ(image->title, "Copied image");
    EXPECT_EQ(image->pasteboardType, ClipboardOffer::pngType);
    // An oversized image has no text to fall back on, so there is no record.
    EXPECT_FALSE(recordOf(offerOf({{ClipboardOffer::pngType, Bytes(1'000'001, 'p')}})));
    auto tiff = recordOf(offerOf({{ClipboardOffer::tiffType, Bytes(10, 't')}}));
    EXPECT_EQ(tiff->pasteboardType, ClipboardOffer::tiffType);
    // A PNG announced that did not come: the TIFF bytes taken are declared TIFF.
    ClipboardOffer withoutPng = offerOf({{ClipboardOffer::tiffType, Bytes(10, 't')}});
    // Adds the type without contents, which is how an announced but undelivered format looks.
    withoutPng.types.emplace_back(ClipboardOffer::pngType);
    auto announced = recordOf(withoutPng);
    ASSERT_TRUE(announced);
    EXPECT_EQ(announced->payload, Bytes(10, 't'));
    EXPECT_EQ(announced->pasteboardType, ClipboardOffer::tiffType);
}

TEST(ClipboardRecording, MarkersHintsAndExcludedApplicationsSkip) {
    // A marker also counts with a further part after a dot, as in "TransientType.extra", but not
    // with a letter run on, as in "clippingX". A type that merely shares the "org.nspasteboard"
    // prefix is no reason to skip.
    const std::vector<std::pair<std::string, bool>> markerCases = {
        {"org.nspasteboard.ConcealedType", true}, {"org.nspasteboard.TransientType.extra", true},
        {"com.agilebits.onepassword", true},      {"com.typeit4me.clippingX", false},
        {"org.nspasteboard.source", false},       {"text/plain", false},
    };
    for (const auto& [type, skips] : markerCases) {
        ClipboardOffer offer = textOffer("x");
        offer.types.push_back(type);
        EXPECT_EQ(!recordOf(offer), skips) << type;
        // The same answer must come from the type names alone, without contents to look at.
        EXPECT_EQ(ClipboardRecording::excludesClipboard({type}), skips) << type;
    }

    ClipboardOffer secret = offerOf({{ClipboardOffer::textType, bytesOf("hunter2")},
                                     {ClipboardOffer::passwordHintType, bytesOf("secret")}});
    EXPECT_FALSE(recordOf(secret));

    ClipboardOffer fromVault = textOffer("x");
    // The owner is left unnamed here: being in front is enough for an excluded application to stop
    // the recording.
    fromVault.active = namesOf("org.example.Vault");
    EXPECT_FALSE(recordOf(fromVault, "org.example.Vault"));

    // The writer names itself: both fields hold its ID, and its exclusion counts.
    ClipboardOffer named = offerOf({{ClipboardOffer::textType, bytesOf("x")},
                                    {ClipboardOffer::sourceType, bytesOf("org.example.Writer")}});
    named.active = namesOf("org.gnome.Terminal", "Terminal");
    const auto record = recordOf(named);
    EXPECT_EQ(record->appID, "org.example.Writer");
    EXPECT_EQ(record->appName, "org.example.Writer");
    EXPECT_FALSE(recordOf(named, "org.example.Writer"));
    // The writer's own name settles the source, yet the exclusion of the application in front
    // still applies.
    EXPECT_FALSE(recordOf(named, "org.gnome.Terminal"));
}

TEST(ClipboardRecording, PasswordHintsThatCannotBeReadSkip) {
    struct Case {
        std::string name;
        bool announced;
        std::optional<std::string> content;
        bool recorded;
    };
    // An announced hint that was not read is treated like "secret", since its value cannot be
    // ruled out. A line break after "secret" makes no difference, and another value such as
    // "public" lets the copy through.
    const std::vector<Case> cases = {
        {"no hint", false, std::nullopt, true},
        {"secret", true, "secret", false},
        {"secret with a line break", true, "secret\n", false},
        {"another value", true, "public", true},
        {"announced, never read", true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        ClipboardOffer offer = textOffer("hunter2");
        // Announcement and content are set separately, because the case of a hint without content
        // depends on the difference.
        if (c.announced) {
            offer.types.emplace_back(ClipboardOffer::passwordHintType);
        }
        if (c.content) {
            offer.contents.emplace(std::string(ClipboardOffer::passwordHintType),
                                   bytesOf(*c.content));
        }
        EXPECT_EQ(recordOf(offer).has_value(), c.recorded) << c.name;
    }
}

TEST(ClipboardRecording, AnyNameOfTheOwnerOrTheApplicationInFrontExcludes) {
    // The ID, the display name and both aliases must each be enough to exclude, since a user may
    // have listed the application under whichever one they know.
    const ApplicationNames vault =
        namesOf("org.keepassxc.KeePassXC", "KeePassXC", {"KeePassXC-class", "keepassxc"});
    ClipboardOffer owned = textOffer("x");
    owned.owner = vault;
    owned.active = namesOf("org.gnome.TextEditor", "Text Editor");
    ClipboardOffer inFront = textOffer("x");
    inFront.owner = namesOf("org.gnome.TextEditor", "Text Editor");
    inFront.active = vault;
    for (const ClipboardOffer& offer : {owned, inFront}) {
        for (const char* name :
             {"org.keepassxc.KeePassXC", "KeePassXC", "KeePassXC-class", "keepassxc"}) {
            EXPECT_FALSE(recordOf(offer, name)) << name;
        }
        // An exclusion that matches neither application leaves the copy recorded, so the skips
        // above come from the names.
        EXPECT_TRUE(recordOf(offer, "org.example.Other"));
    }
}

// A command-line tool (xclip, wl-copy) owns the clipboard with nothing to name it, while the
// terminal it was typed in is in front: the terminal did not make the copy.
TEST(ClipboardRecording, OnlyTheOwnerNamesTheSourceNeverTheApplicationInFront) {
    struct Case {
        const char* name;
        std::optional<ApplicationNames> owner;
        std::optional<ApplicationNames> active;
        // Decides about copies whose owner has no name: true records them without a source, false
        // leaves them out.
        bool unidentified;
        std::optional<std::string> appID;
        std::optional<std::string> appName;
        bool recorded;
    };
    const ApplicationNames notes = namesOf("org.example.Notes", "Pocket Notes");
    const ApplicationNames terminal = namesOf("org.gnome.Terminal", "Terminal");
    const std::vector<Case> cases = {
        {"owner named", notes, terminal, false, "org.example.Notes", "Pocket Notes", true},
        {"owner silent, window in front named, left out", std::nullopt, terminal, false,
         std::nullopt, std::nullopt, false},
        {"owner silent, window in front named, recorded as chosen", std::nullopt, terminal, true,
         std::nullopt, std::nullopt, true},
        {"nothing named, left out", std::nullopt, std::nullopt, false, std::nullopt, std::nullopt,
         false},
        {"nothing named, recorded as chosen", std::nullopt, std::nullopt, true, std::nullopt,
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        ClipboardOffer offer = textOffer("x");
        // An absent side becomes an ApplicationNames without any name, which is what a silent
        // owner looks like to record.
        offer.owner = c.owner.value_or(ApplicationNames{});
        offer.active = c.active.value_or(ApplicationNames{});
        // The empty exclusion leaves the `unidentified` rule as the one thing that can turn a copy
        // away here.
        const auto record = recordOf(offer, "", c.unidentified);
        ASSERT_EQ(record.has_value(), c.recorded) << c.name;
        if (record) {
            EXPECT_EQ(record->appID, c.appID) << c.name;
            EXPECT_EQ(record->appName, c.appName) << c.name;
            // The stored names stay empty for an unnamed source; the words "Unknown application"
            // are supplied when the source is shown.
            EXPECT_EQ(ClipboardRecording::shownSource(*record),
                      c.appName.value_or("Unknown application"))
                << c.name;
        }
    }
}

TEST(ClipboardRecording, RepeatsOnlyTheNewestEqualItem) {
    const auto a = recordOf(textOffer("a"));
    const auto again = recordOf(textOffer("a"));
    const auto b = recordOf(textOffer("b"));
    // The second argument is the newest stored item, or null when there is none, in which case
    // nothing is repeated.
    EXPECT_TRUE(ClipboardRecording::repeats(*again, &*a));
    EXPECT_FALSE(ClipboardRecording::repeats(*again, &*b));
    EXPECT_FALSE(ClipboardRecording::repeats(*again, nullptr));
    MemoryRecord colour = *a;
    // The text is still equal, but a different content type is enough to make it a new item.
    colour.contentType = "Color";
    EXPECT_FALSE(ClipboardRecording::repeats(*again, &colour));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
