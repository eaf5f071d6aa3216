#include "TavrinConsole/EndorsementText.h"
#include "TavrinConsole/FeedSettings.h"
#include "TavrinConsole/ImageFileNaming.h"
#include "TavrinConsole/ScannerButtons.h"

#include <gtest/gtest.h>

#include <climits>

using namespace HVX::TavrinConsole;
using B = StateButton;

TEST(ConsoleRulesTest, ButtonsPerState)
{
    // The lists are compared in order, so for state 4 StartFeeding must come before ShutDown.
    const struct {
        long state;
        std::vector<B> enabled;
    } cases[] = {
        {0, {B::StartUp}},
        {1, {}},
        {2, {B::EnableOptions, B::ShutDown}},
        {3, {}},
        {4, {B::StartFeeding, B::ShutDown, B::PrepareToChangeOptions}},
        {5, {B::StopFeeding}},
        {6, {}},
        {-1, {}},
        {0x100000004L, {B::StartFeeding, B::ShutDown, B::PrepareToChangeOptions}}, // taken as 32 bits
    };
    for (const auto& c : cases) EXPECT_EQ(ButtonsEnabledInState(c.state), c.enabled) << c.state;
}

// The last argument is the value in force: 3 loses to the main hopper when its button is on, and 2
// comes back when no button is on.
TEST(ConsoleRulesTest, FeedTypeTakesTheFirstRadioButtonThatIsOn)
{
    EXPECT_EQ(SelectFeedType(true, true, true, 3), kFeedMainHopper);
    EXPECT_EQ(SelectFeedType(false, true, true, 0), kFeedManualDrop);
    EXPECT_EQ(SelectFeedType(false, false, true, 0), kFeedCardScan);
    EXPECT_EQ(SelectFeedType(false, false, false, 2), 2) << "none on keeps the value";
}

TEST(ConsoleRulesTest, ItemCountIsTheLeadingNumberTruncatedTowardZero)
{
    const struct {
        const char* text;
        int count;
    } cases[] = {
        {"12.9", 12},
        {"  7 items", 7},
        {"+3", 3},
        {"-2.7", -2},
        {".5", 0},
        {"1e3", 1000},
        {"", 0},
        {"abc", 0},
        {"x12", 0},
        {"-", 0},
        {"inf", 0},
        {"nan", 0},
        {"0x10", 0},
        {"1e300", INT_MAX},
        {"-1e300", INT_MIN},
        {"99999999999", INT_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(ItemCountFromText(c.text), c.count) << '"' << c.text << '"';
}

TEST(ConsoleRulesTest, EndorsementPrefixBySelector)
{
    const struct {
        unsigned long long data;
        const char* text;
    } cases[] = {
        {1, "OEM-Batch: ABC"},
        {2, "CurrentItem: ABC"},
        {3, "NextItem: ABC"},
        {4, "NextItemEarly: ABC"},
        {5, "NextItemLate: ABC"},
        {7, "ABC"},
        {0, "ABC"},
        {0x100000003ULL, "NextItem: ABC"},
    };
    for (const auto& c : cases) EXPECT_EQ(EndorsementText(c.data, "ABC"), c.text) << c.data;
}

TEST(ConsoleRulesTest, ExtensionFromTheFirstBytes)
{
    const struct {
        const char* bytes;
        long count;
        const char* extension;
    } cases[] = {
        {"\xFF\xD8\xFF\xE0", 4, ".jpg"},
        {"BM\x36\x00", 4, ".bmp"},
        {"II*\0", 4, ".tif"},
        {"MM\0*", 4, ".tif"},
        {"\xFF", 1, ".tif"},
        {"BM", 1, ".tif"},
        {"GIF89a\x01\x00", 8, ".gif"},
        {"GIF87a\x01\x00", 8, ".gif"},
        {"GIF89a\x01", 7, ".tif"},
        {"GIF88a\x01\x00", 8, ".tif"},
        {"PK\x03\x04", 4, ".tif"},
        {"\xFF\xD8", 0, ".tif"},
        {"\xFF\xD8", -5, ".tif"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ImageExtension(reinterpret_cast<const unsigned char*>(c.bytes), c.count), c.extension) << c.bytes;
    EXPECT_STREQ(ImageExtension(nullptr, LONG_MAX), ".tif");
}

TEST(ConsoleRulesTest, FileNamesFromSideColourAndItem)
{
    EXPECT_EQ(ImageFileName("/h/ZeraImages/", 0, 0, 17, ".jpg"), "/h/ZeraImages/FrontBitonal17.jpg");
    EXPECT_EQ(ImageFileName("/h/ZeraImages/", 1, 1, 17, ".bmp"), "/h/ZeraImages/RearGrayscale17.bmp");
    EXPECT_EQ(ImageFileName("/h/ZeraImages/", 0, 2, 17, ".tif"), "/h/ZeraImages/FrontColor17.tif");
    EXPECT_EQ(ImageFileName("/h/ZeraImages/", 0, 3, 17, ".tif"), "/h/ZeraImages/Front17.tif");
    EXPECT_EQ(ImageFileName("d/", 1, 2, -4, ".gif"), "d/RearColor-4.gif");
}
