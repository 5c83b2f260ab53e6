// The item mall's page addresses of "Etc\\url.dat" and its mall windows,
// which open in the system's browser (a fake one here).
#include "UiFixture.h"

#include "platform/Launch.h"
#include "ui/windows/ItemMallBrowser.h"
#include "ui/windows/WebBrowser.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using uitest::UiFixture;

// Pages the client asks for land in opened instead of in a browser, so a test can check both the
// addresses and their order.
class ItemMallLinksTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The opener keeps a pointer to this fixture, so it must be taken out again before the
        // fixture is destroyed; TearDown does that first.
        plat::SetWebPageOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        plat::SetWebPageOpener({});
        links = CItemMallBrowser{};
        UiFixture::TearDown();
    }

    CItemMallBrowser links;
    std::vector<std::string> opened;
};

TEST_F(ItemMallLinksTest, FirstWordsOfTwoLinesThatAreWebAddresses) {
    // The scheme takes 8 bytes, so 8 + 247 gives 255 and 8 + 248 gives 256, one on either side of
    // the longest address that is kept.
    const std::string a255 = "https://" + std::string(247, 'a'); // 255 bytes
    const std::string b256 = "https://" + std::string(248, 'b');
    const struct {
        const char* pszWhat;
        std::string file;
        // A line with a word counts even when its address is refused: the case without a web
        // address gives 2 lines and two empty strings. The third line of the first case is not
        // counted.
        int nLines;
        std::string first, second;
    } kFiles[] = {
        {"two lines", "https://mall.example/a extra\r\n\thttp://127.0.0.1:3180/b\r\nhttps://third/\r\n", 2,
         "https://mall.example/a", "http://127.0.0.1:3180/b"},
        {"no line end", "https://mall.example/a", 1, "https://mall.example/a", ""},
        {"a line without a word stops", " \r\nhttps://mall.example/a\r\n", 0, "", ""},
        {"255 bytes kept, 256 refused", a255 + "\n" + b256 + "\n", 2, a255, ""},
        {"no web address", "javascript:alert(1)\nftp://x/\n", 2, "", ""},
        {"empty", "", 0, "", ""},
    };
    for (const auto& f : kFiles) {
        char out[CItemMallBrowser::kWindows][CItemMallBrowser::kAddressSize];
        // The buffers start full of 'x', so an expected empty string proves that the parser ended
        // it itself and did not rely on zeroed memory.
        std::memset(out, 'x', sizeof(out));
        EXPECT_EQ(ParseMallLinks(reinterpret_cast<const uint8_t*>(f.file.data()), f.file.size(), out),
                  f.nLines)
            << f.pszWhat;
        EXPECT_EQ(std::string(out[0]), f.first) << f.pszWhat;
        EXPECT_EQ(std::string(out[1]), f.second) << f.pszWhat;
    }
}

TEST_F(ItemMallLinksTest, LinksAreReadOnceAndOpenInTheBrowser) {
    // No file: nothing read, and nothing to open.
    UseArchive({{"Etc\\other.dat", "x"}});
    links.LoadLinks("", nullptr);
    EXPECT_FALSE(links.IsLoaded());
    EXPECT_FALSE(links.OpenMallWindow(0, nullptr));

    UseArchive({{"Etc\\url.dat", "https://mall.example/buy\r\nhttps://mall.example/gift\r\n"}});
    links.LoadLinks("", nullptr);
    ASSERT_TRUE(links.IsLoaded());
    EXPECT_STREQ(links.Address(1), "https://mall.example/gift");
    // A different archive is put in place on purpose: if the second load read it, address 0 would
    // change to the new page.
    UseArchive({{"Etc\\url.dat", "https://elsewhere.example/\r\n"}});
    links.LoadLinks("", nullptr);
    EXPECT_STREQ(links.Address(0), "https://mall.example/buy");

    EXPECT_TRUE(links.OpenMallWindow(1, nullptr));
    // An address given by the caller goes before the one read from the file for that window.
    EXPECT_TRUE(links.OpenMallWindow(0, "https://mall.example/other"));
    EXPECT_FALSE(links.OpenMallWindow(2, nullptr));
    EXPECT_FALSE(links.OpenMallWindow(-1, nullptr));
    // The browser's window is not the client's: each toggle opens the page.
    EXPECT_TRUE(links.ToggleMallWindow(0));
    EXPECT_FALSE(links.IsMallWindowVisible(0));
    EXPECT_FALSE(links.BringMallWindowToFront(0));
    // Just the three successful calls left a page, in call order; the refused windows 2 and -1 and
    // the call before the links were loaded added nothing.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://mall.example/gift", "https://mall.example/other",
                                                "https://mall.example/buy"}));

    // A page without a login goes to the browser as it is.
    CWebBrowser browser;
    EXPECT_TRUE(browser.Create("", 0, 14, 800, 586, nullptr));
    EXPECT_TRUE(browser.Navigate("https://mall.example/plain", ""));
    EXPECT_EQ(opened.back(), "https://mall.example/plain");
}

} // namespace
