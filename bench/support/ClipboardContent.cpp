/*
 * Builds the clipboard clips and file records that benchmarks use as load, from nothing but an
 * index, a seed or the time passed in. Pictures and prose come from generators seeded by that
 * number, and clipboardHistory puts them into clips. The hundred pictures are the one shared
 * state: they are encoded together at the first request and kept until the process ends, so that
 * first call bears the whole cost. fullMemoryArchive joins those clips to its file records, while
 * memoryListRecords makes plainer clips of its own and needs no pictures.
 */
#include "support/ClipboardContent.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <future>
#include <random>

namespace kestrune::bench {

namespace {

constexpr int photographs = 100;

// A scene of sky and ground gradients, a few soft shapes and noise in every pixel, as a camera
// gives it; sizes vary with the index.
Bytes photograph(int index) {
    std::mt19937 random(static_cast<unsigned>(index) * 7919U + 17U);
    // 53 and 360 have no common factor, so the hundred widths all differ, between 480 and 839.
    // Index 0 gives 480 by 360, index 1 gives 533 by 266.
    const int width = 480 + (index * 53) % 360;
    const int height = width * (index % 3 == 0 ? 3 : 2) / 4;
    QImage image(width, height, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        QLinearGradient sky(0, 0, width * 0.3, height);
        sky.setColorAt(0, QColor::fromHsv((index * 37) % 360, 90 + index % 80, 230));
        sky.setColorAt(0.55, QColor::fromHsv((index * 37 + 40) % 360, 60, 170));
        sky.setColorAt(1, QColor::fromHsv((index * 37 + 90) % 360, 140, 60));
        // A new QImage holds undefined pixels, so this fill must cover all of it before the shapes
        // are blended on top.
        painter.fillRect(image.rect(), sky);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int shape = 0; shape < 12; ++shape) {
            QRadialGradient blob(random() % width, random() % height, 40 + random() % 220);
            blob.setColorAt(0,
                            QColor::fromHsv(random() % 360, random() % 256, random() % 256, 200));
            blob.setColorAt(1, QColor(0, 0, 0, 0));
            painter.setBrush(blob);
            painter.drawEllipse(blob.center(), blob.radius(), blob.radius() * 0.8);
        }
    }
    // Noise of a few levels in each channel: what keeps a photograph from compressing.
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            const auto channel = [&](int value) {
                // qRgb keeps only the low eight bits of a channel, so without the clamp a bright
                // 252 with noise 6 would wrap to 2, a dark speck.
                return std::clamp(value + noise(random), 0, 255);
            };
            line[x] = qRgb(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)));
        }
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // Fast compression: the hundred are made in a few seconds, at most a few percent larger.
    image.save(&buffer, "PNG", 85);
    return Bytes(data.begin(), data.end());
}

constexpr const char* proseWords[] = {
    "the",    "meeting", "notes",    "quarter",  "figures", "follow",      "up",       "on",
    "what",   "we",      "agreed",   "and",      "who",     "owns",        "each",     "item",
    "before", "Friday",  "report",   "draft",    "review",  "a",           "of",       "to",
    "in",     "for",     "customer", "contract", "budget",  "invoice",     "schedule", "déjà",
    "naïve",  "café",    "Müller",   "Zürich",   "résumé",  "travel",      "hotel",    "flight",
    "Montag", "Straße",  "ελληνικά", "日本語",   "numbers", "2024",        "€1,250",   "3.5 %",
    "https",  "server",  "backup",   "password", "reset",   "appointment", "doctor",   "Tuesday"};

} // namespace

// The static is filled once, even when several threads ask at the same moment, and the reference
// stays valid until the process ends. An index of 100 or more starts over at picture 0; a negative
// one is not allowed, since % keeps the sign.
const SharedBytes& photographPng(int index) {
    // Made on a few threads: encoding a hundred noisy pictures takes a while.
    static const std::vector<SharedBytes> made = [] {
        constexpr int threads = 4;
        std::vector<std::future<std::vector<Bytes>>> parts;
        for (int part = 0; part < threads; ++part) {
            // Without the async policy the library may defer the work until get(), which would run
            // the parts one after another.
            parts.push_back(std::async(std::launch::async, [part] {
                std::vector<Bytes> some;
                for (int i = part; i < photographs; i += threads) {
                    some.push_back(photograph(i));
                }
                return some;
            }));
        }
        std::vector<std::vector<Bytes>> done;
        for (auto& part : parts) {
            done.push_back(part.get());
        }
        std::vector<SharedBytes> all;
        all.reserve(photographs);
        for (int i = 0; i < photographs; ++i) {
            // Undoes the split by stride: part 2 made pictures 2, 6, 10 and so on, so picture 6 is
            // done[2][1].
            all.emplace_back(std::move(done[static_cast<std::size_t>(i % threads)]
                                           [static_cast<std::size_t>(i / threads)]));
        }
        return all;
    }();
    return made[static_cast<std::size_t>(index % photographs)];
}

std::string proseText(int seed, std::size_t bytes) {
    std::mt19937 random(static_cast<unsigned>(seed) * 104729U + 3U);
    std::string text;
    // The loop runs past `bytes` by at most one word with its space and punctuation, well under
    // 64, so the text is never reallocated.
    text.reserve(bytes + 64);
    bool sentenceStart = true;
    int inSentence = 0;
    int inParagraph = 0;
    while (text.size() < bytes) {
        std::string word = proseWords[random() % std::size(proseWords)];
        // Only ASCII letters are raised. A word that starts with a multi-byte character stays as
        // it is, since changing its first byte alone would break the UTF-8.
        if (sentenceStart && word[0] >= 'a' && word[0] <= 'z') {
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        }
        // At a sentence start the space or blank line is already there, added when the previous
        // sentence ended.
        if (!text.empty() && !sentenceStart) {
            text += ' ';
        }
        text += word;
        sentenceStart = false;
        // The limit is drawn anew after every word, which gives sentences of 7 to 20 words;
        // paragraphs get 4 to 7 sentences in the same way.
        if (++inSentence > 6 + static_cast<int>(random() % 14)) {
            text += random() % 5 == 0 ? "?" : ".";
            inSentence = 0;
            sentenceStart = true;
            if (++inParagraph > 3 + static_cast<int>(random() % 4)) {
                text += "\n\n";
                inParagraph = 0;
            } else {
                text += ' ';
            }
        } else if (random() % 9 == 0) {
            text += ',';
        }
    }
    return text;
}

Bytes richTextOf(const std::string& prose) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}"
                      "{\\colortbl;\\red0\\green0\\blue0;}\\f0\\fs24 ";
    for (const char c : prose) {
        if (c == '\n') {
            // The line break after the control word ends it; otherwise a following letter would be
            // read as part of its name.
            rtf += "\\par\n";
        } else if (c == '\\' || c == '{' || c == '}') {
            // Unescaped, a brace would open or close an RTF group and a backslash would start a
            // control word.
            rtf += '\\';
            rtf += c;
        } else {
            rtf += c;
        }
    }
    rtf += "}";
    return Bytes(rtf.begin(), rtf.end());
}

std::vector<MemoryRecord> clipboardHistory(Date now, int count, const std::string& idPrefix) {
    std::vector<MemoryRecord> clips;
    clips.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        MemoryRecord clip;
        clip.kind = MemoryRecord::Kind::clipboard;
        clip.id = idPrefix + std::to_string(i);
        clip.timestamp = now.addingSeconds(-60.0 * (i + 1));
        clip.observedAt = clip.timestamp;
        clip.appName = i % 3 == 0 ? "Firefox" : "Text Editor";
        if (i % 2 == 0) {
            const SharedBytes& image = photographPng(i / 2);
            clip.title = "Copied image";
            clip.contentType = "Image";
            clip.payload = image;
            clip.pasteboardType = "image/png";
        } else {
            // From a few words to 60 kB, most of them short, as people copy.
            const std::size_t sizes[] = {24, 80, 300, 1'200, 5'000, 20'000, 60'000};
            // i is odd here, so i / 2 counts the texts: clip 1 gets 24 bytes, clip 13 gets 60,000
            // and clip 15 starts again at 24.
            const std::string text = proseText(i, sizes[(i / 2) % std::size(sizes)]);
            // With no full stop or line break, as in many of the shortest texts, find_first_of
            // returns npos and the whole text becomes the title.
            clip.title = text.substr(0, text.find_first_of(".\n"));
            clip.contentType = "Text";
            clip.pasteboardType = "text/plain;charset=utf-8";
            // Among the odd indices this picks 1, 7, 13 and so on. The payload then holds the RTF,
            // while `text` below keeps the plain prose.
            if (i % 3 == 1) {
                clip.contentType = "Rich Text";
                clip.payload = richTextOf(text);
                clip.pasteboardType = "text/rtf";
            }
            clip.text = text;
        }
        clips.push_back(std::move(clip));
    }
    return clips;
}

MemoryArchive fullMemoryArchive(Date now) {
    MemoryArchive archive;
    for (int i = 0; i < 10'000; ++i) {
        const std::string path = "/home/someone/Documents/notes-" + std::to_string(i) + ".txt";
        // The 30 seconds place files between clips, which lie on whole minutes: file 0 is 30
        // seconds back, clip 0 is 60, file 1 is 90.
        const Date date = now.addingSeconds(-60.0 * i - 30);
        archive.records.push_back(
            {.id = MemoryRecord::fileID(MemoryRecord::Kind::fileOpened, path, date),
             .kind = MemoryRecord::Kind::fileOpened,
             .timestamp = date,
             .title = "notes-" + std::to_string(i) + ".txt",
             .path = path,
             .observedAt = now});
    }
    for (MemoryRecord& clip : clipboardHistory(now, 200, "clip-")) {
        clip.observedAt = now;
        archive.records.push_back(std::move(clip));
    }
    // Adds no record; it is here for the retention. The oldest file lies 599,970 seconds back,
    // just inside the 604,800 of seven days.
    archive.upsert({}, now, 7);
    return archive;
}

std::vector<MemoryRecord> memoryListRecords(Date now) {
    std::vector<MemoryRecord> records;
    const MemoryRecord::Kind kinds[] = {
        MemoryRecord::Kind::fileOpened, MemoryRecord::Kind::fileModified,
        MemoryRecord::Kind::fileCreated, MemoryRecord::Kind::downloaded};
    for (int i = 0; i < 10'000; ++i) {
        MemoryRecord record;
        record.id = "file-" + std::to_string(i);
        record.kind = kinds[i % 4];
        record.timestamp = now.addingSeconds(-i * 250.0);
        record.observedAt = record.timestamp;
        record.title = "Report " + std::to_string(i) + ".pdf";
        // 97 and 4 have no common factor, so each project folder gets files of all four kinds.
        record.path = "/home/ada/Documents/project-" + std::to_string(i % 97) + "/" + record.title;
        record.bytes = 1000 + i;
        records.push_back(std::move(record));
    }
    const std::string text(65'536, 'w');
    for (int i = 0; i < 200; ++i) {
        MemoryRecord record;
        record.id = "clip-" + std::to_string(i);
        record.kind = MemoryRecord::Kind::clipboard;
        record.timestamp = now.addingSeconds(-i * 60.0);
        record.title = "Copied text " + std::to_string(i);
        record.contentType = "Text";
        record.text = text;
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace kestrune::bench
