/*
 * Pins down the tables behind WorkspaceDestination: raw values, titles, symbols, tints,
 * categories, sidebar groups and the rule for which events a destination shows. The expected
 * values are written out by hand, so changing a table in the code has to be matched by a
 * deliberate change here.
 */
#include "AppModelTesting.h"

#include "app/model/WorkspaceDestination.h"

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

using D = WorkspaceDestination;

TEST(WorkspaceDestination, RawValuesAreTheTitles) {
    EXPECT_EQ(fromRaw<D>("Networking"), D::network);
    // The enumerator's own name is not a raw value, and unknown text gives no destination instead
    // of a default one.
    EXPECT_EQ(fromRaw<D>("network"), std::nullopt);
    EXPECT_EQ(fromRaw<D>("Mac Activity"), D::macActivity);
    // The raw value stays "Mac Activity" while the title shown differs, so the two must not be
    // used for one another.
    EXPECT_EQ(displayTitle(D::macActivity), "System Activity");
    EXPECT_EQ(displayTitle(D::folderSizes), "Folder Sizes");
    for (D destination : allWorkspaceDestinations) {
        EXPECT_EQ(fromRaw<D>(toRaw(destination)), destination);
    }
}

TEST(WorkspaceDestination, TableOfTraits) {
    struct Row {
        D destination;
        const char* symbol;
        DestinationTint tint;
        std::optional<EventCategory> category;
        bool systemFilter;
    };
    using T = DestinationTint;
    using C = EventCategory;
    // The rows follow the order of allWorkspaceDestinations, which the loop also checks by index.
    const Row rows[] = {
        {D::timeline, "clock", T::accent, std::nullopt, false},
        {D::files, "doc.on.doc", T::accent, C::files, false},
        {D::downloads, "arrow.down.to.line", T::activity, C::downloads, false},
        {D::clipboard, "clipboard", T::accent, C::clipboard, false},
        {D::applications, "square.stack.3d.up", T::applications, C::applications, true},
        {D::storage, "internaldrive", T::storage, C::storage, true},
        {D::folderSizes, "folder", T::storage, C::storage, false},
        {D::background, "gearshape.2", T::background, C::background, true},
        {D::macActivity, "moon.zzz", T::activity, C::system, true},
        {D::devices, "externaldrive", T::accent, std::nullopt, true},
        {D::network, "network", T::networking, C::networking, true},
        {D::snapshots, "flag", T::background, std::nullopt, false},
    };
    // Has to stop the test on a mismatch, since the loop uses one index for both sequences.
    ASSERT_EQ(std::size(rows), allWorkspaceDestinations.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(toRaw(row.destination));
        EXPECT_EQ(allWorkspaceDestinations[i], row.destination);
        EXPECT_EQ(symbol(row.destination), row.symbol);
        EXPECT_EQ(tint(row.destination), row.tint);
        EXPECT_EQ(category(row.destination), row.category);
        EXPECT_EQ(isSystemFilter(row.destination), row.systemFilter);
    }
}

// The two groups hold 8 and 3 destinations; the twelfth, snapshots, is in neither.
TEST(WorkspaceDestination, GroupsOfTheSidebar) {
    const auto& groups = destinationGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].title, "Your Computer");
    EXPECT_EQ(groups[0].destinations,
              (std::vector{D::timeline, D::applications, D::storage, D::background, D::macActivity,
                           D::devices, D::network, D::folderSizes}));
    EXPECT_EQ(groups[1].title, "Activity");
    EXPECT_EQ(groups[1].destinations, (std::vector{D::files, D::downloads, D::clipboard}));
}

TEST(WorkspaceDestination, WhichEventsBelong) {
    // This event has only a category, while those built from memory records and system activities
    // also have a kind. Both sorts are needed, because the rule looks beyond the category.
    const Event app = event("a", testNow, EventCategory::applications);
    const Event launched = memoryRecord("l", MemoryRecord::Kind::appLaunched, testNow).event();
    const Event opened = memoryRecord("o", MemoryRecord::Kind::fileOpened, testNow, "/f").event();
    const Event sleep = activity(SystemActivity::Kind::sleepRequested, testNow).event();
    const Event volume = activity(SystemActivity::Kind::volumeChanged, testNow).event();
    const Event bluetooth = activity(SystemActivity::Kind::bluetoothChanged, testNow).event();
    const Event storage = event("s", testNow, EventCategory::storage);

    struct Row {
        D destination;
        const Event& item;
        bool included;
    };
    // Some events belong to several destinations: a Bluetooth change shows under devices and
    // network, a storage event under storage and folder sizes. Others are held back: an opened
    // file is missing from the timeline, and a volume change shows under devices but not under
    // system activity.
    const Row rows[] = {
        {D::timeline, app, true},      {D::timeline, launched, true},
        {D::timeline, opened, false},  {D::files, opened, true},
        {D::applications, app, true},  {D::applications, launched, true},
        {D::storage, storage, true},   {D::folderSizes, storage, true},
        {D::macActivity, sleep, true}, {D::macActivity, volume, false},
        {D::devices, volume, true},    {D::devices, bluetooth, true},
        {D::network, bluetooth, true}, {D::devices, sleep, false},
        {D::snapshots, opened, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(includes(row.destination, row.item), row.included)
            << toRaw(row.destination) << " / " << row.item.id;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
