#include "website/UrlReference.h"

#include <gtest/gtest.h>

using namespace korvalen;

TEST(UrlReferenceHost, KeepsTheHostAsWrittenWithoutPortUserPathQueryOrFragment)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.Example.COM:8443/a/b?q=1#top", "www.Example.COM"},
        {"http://user:secret@host.example/", "host.example"},
        {"https://github.com", "github.com"},
        {"http://127.0.0.1:9222/json", "127.0.0.1"},
        {"http://[::1]:8080/", "::1"},
        {"https://xn--fiqs8s.xn--fiqz9s/", "xn--fiqs8s.xn--fiqz9s"},
        {"http://a%2Db.example/", "a-b.example"},
        {"//cdn.example/lib.js", "cdn.example"},
        {"chrome://newtab/", "newtab"},
    };
    for (const auto& [url, host] : cases)
        EXPECT_EQ(UrlReference::host(QString::fromUtf8(url)), QString::fromUtf8(host)) << url;
}

TEST(UrlReferenceHost, NoHostForReferencesWithoutOneOrTextThatDoesNotParse)
{
    for (const char* text : {"about:blank", "file:///tmp/page.html", "/relative/path", "",
                             "http://exa mple.com/", "http://例子.中国/", "http://[::1/", "%zz",
                             // Hosts that decode to blanks or control characters.
                             "http://exa%20mple.com/", "//%0e", "https://a%00b.example/",
                             "http://a%0D%0Ab/", "http://a%7Fb/", "http://a%C2%A0b/"})
        EXPECT_EQ(UrlReference::host(QString::fromUtf8(text)), std::nullopt) << text;
}
