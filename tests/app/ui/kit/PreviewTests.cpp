/*
 * Checks how a file is read into a preview and how the panel shows what was read. The reading
 * tests put real files in a temporary directory and look at the picture, text or details that come
 * back. The panel tests hand the panel a reader backed by promises, so the test decides when and
 * in what order the reads finish. A finished read reaches the panel through the event loop, so the
 * loop has to run before its effect is checked.
 */
#include "app/ui/kit/PreviewContent.h"
#include "app/ui/kit/PreviewPanel.h"
#include "core/platform/Text.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

class PreviewContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Text::locale();
        // The folder test compares the type with the English word "Folder", so the locale is fixed
        // here and the earlier one is put back in TearDown.
        Text::setLocale("en_US");
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override { Text::setLocale(saved_); }

    // Opening with WriteOnly empties a file of the same name, so a test can reuse one name for
    // several sizes. The bytes are flushed when `file` is destroyed on return, before the caller
    // reads the path.
    std::string write(const QString& name, const QByteArray& bytes) {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName().toStdString();
    }

    QTemporaryDir dir_;

private:
    std::string saved_;
};

TEST_F(PreviewContentTest, LargePicturesAreScaledDownToTheCap) {
    const std::string path = dir_.filePath("wide.png").toStdString();
    // Twice the cap wide and 40 high: halving the width to the cap must halve the height to 20
    // too.
    QImage wide(PreviewContent::imageLimit * 2, 40, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(QString::fromStdString(path)));
    const PreviewContent content = readPreviewContent(path);
    ASSERT_FALSE(content.image.isNull());
    EXPECT_EQ(content.image.width(), PreviewContent::imageLimit);
    EXPECT_EQ(content.image.height(), 20);
    EXPECT_FALSE(content.text);
}

TEST_F(PreviewContentTest, TextIsReadUpToItsCapAndSaysItWasCut) {
    const struct {
        std::int64_t bytes;
        // A file of exactly the cap counts as whole; only the one past it is marked as cut.
        bool truncated;
    } cases[] = {{10, false}, {PreviewContent::textLimit, false}, {300 * 1024, true}};
    for (const auto& entry : cases) {
        const std::string path = write("notes.txt", QByteArray(entry.bytes, 'a'));
        const PreviewContent content = readPreviewContent(path);
        ASSERT_TRUE(content.text) << entry.bytes;
        EXPECT_EQ(content.text->size(), std::min(entry.bytes, PreviewContent::textLimit));
        EXPECT_EQ(content.truncated, entry.truncated) << entry.bytes;
    }
}

TEST_F(PreviewContentTest, OtherFilesShowNameTypeSizeAndDateAndMissingOnesNothing) {
    // The length is given because the first byte is zero, where a plain C string would end.
    const std::string path = write("archive.bin", QByteArray("\x00\x01\x02\xff", 4));
    const PreviewContent content = readPreviewContent(path);
    EXPECT_TRUE(content.exists);
    EXPECT_EQ(content.name, "archive.bin");
    EXPECT_FALSE(content.type.isEmpty());
    EXPECT_EQ(content.size, 4);
    EXPECT_FALSE(content.modified.isEmpty());
    EXPECT_TRUE(content.image.isNull());
    EXPECT_FALSE(content.text);

    const PreviewContent folder = readPreviewContent(dir_.path().toStdString());
    EXPECT_TRUE(folder.exists);
    EXPECT_EQ(folder.type, "Folder");
    EXPECT_EQ(folder.size, std::nullopt);

    EXPECT_FALSE(readPreviewContent(dir_.filePath("gone").toStdString()).exists);
}

TEST(PreviewPanelTest, ShowsTheLastAskedItemAndIgnoresMissingOnes) {
    // Declared before the panel, so that the promises outlive it. A map keeps references to its
    // entries valid while more paths are added.
    std::map<std::string, QPromise<PreviewContent>> reads;
    PreviewPanel panel([&](std::string path) {
        QPromise<PreviewContent>& promise = reads[path];
        promise.start();
        return promise.future();
    });
    EXPECT_EQ(panel.itemCount(), 0);
    const auto finish = [&](const std::string& path, PreviewContent content) {
        reads[path].addResult(std::move(content));
        reads[path].finish();
        QTest::qWait(0);
    };
    PreviewContent details;
    details.exists = true;
    details.name = "report.bin";
    details.type = "binary";
    details.size = 2048;
    details.modified = "Jun 14, 2026";

    // Both reads are now pending and finish in reverse order. The late one carries text, so if it
    // were taken the panel would turn to its text page.
    panel.show("/first");
    panel.show("/second");
    finish("/second", details);
    PreviewContent text = details;
    text.text = "hello";
    finish("/first", text); // late: the second asked wins
    EXPECT_EQ(panel.path(), "/second");
    EXPECT_EQ(panel.itemCount(), 1);
    EXPECT_EQ(panel.shownPage(), panel.detailsPage());
    EXPECT_TRUE(panel.detailsPage()->text().contains("report.bin"));
    EXPECT_TRUE(panel.detailsPage()->text().contains("Jun 14, 2026"));
    EXPECT_FALSE(panel.isModal());

    panel.show("/missing");
    finish("/missing", PreviewContent{});
    EXPECT_EQ(panel.path(), "/second");

    panel.show("/text");
    finish("/text", text);
    EXPECT_EQ(panel.shownPage(), panel.textPage());
    EXPECT_EQ(panel.textPage()->toPlainText(), "hello");
    panel.close();
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
TEST(PreviewPanelTest, APictureFitsTheWindowWithoutGrowingItAndASmallOneKeepsItsSize) {
    QPromise<PreviewContent> read;
    PreviewPanel panel([&](std::string) {
        read.start();
        return read.future();
    });
    panel.resize(640, 480);
    PreviewContent picture;
    picture.exists = true;
    picture.name = "wide.png";
    picture.image = QImage(2000, 1000, QImage::Format_RGB32);
    picture.image.fill(Qt::blue);
    panel.show("/wide.png");
    read.addResult(picture);
    read.finish();
    ASSERT_TRUE(waitUntil([&] { return panel.shownPage() == panel.imagePage(); }));
    EXPECT_EQ(panel.size(), QSize(640, 480));
    const auto shownSize = [&] {
        return panel.imagePage()->pixmap().deviceIndependentSize().toSize();
    };
    // The picture is 2:1, so the width decides: 640 / 2000 = 0.32, and 1000 * 0.32 = 320, which is
    // within 480.
    EXPECT_TRUE(waitUntil([&] { return shownSize() == QSize(640, 320); }));

    panel.resize(400, 480);
    EXPECT_TRUE(waitUntil([&] { return shownSize() == QSize(400, 200); }));
    // There is room for 1.5 times the picture, yet it stays at its own 2000 by 1000.
    panel.resize(3000, 2000);
    EXPECT_TRUE(waitUntil([&] { return shownSize() == QSize(2000, 1000); }));
    panel.close();
}

} // namespace kestrune
