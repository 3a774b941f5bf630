#pragma once
// Built-in defaults and the values of the current session that every layer reads.
#include <cstdint>
#include <string>

namespace ostrel {

namespace defaults {
// Texts are UTF-8 here; they are converted where they meet GBK files or the wire.
inline constexpr const char* kWindowTitle = "Ostrel股票分析系统 - 经典版";
inline constexpr const char* kInstanceMutexName = "FERROW_STOCK_CLASSIC_EYES";
inline constexpr const char* kQuoteServerHost = "127.0.0.1";
inline constexpr std::uint16_t kQuoteServerPort = 443;
inline constexpr const char* kWebBaseUrl = "http://127.0.0.1:8080/";
inline constexpr const char* kDefaultUserName = "Ferrow财经用户";
}  // namespace defaults

// The service clock in Unix seconds: the local time at start (0 if unavailable), then the
// server time of the login reply and of each web heartbeat.
std::int64_t serviceNow();
void setServiceNow(std::int64_t unixSeconds);

// The quote server the session talks to (host as dotted IPv4 text).
std::string quoteServerHost();
void setQuoteServerHost(const std::string& host);
std::uint16_t quoteServerPort();
void setQuoteServerPort(std::uint16_t port);

std::string webBaseUrl();
void setWebBaseUrl(const std::string& url);

std::string userName();
void setUserName(const std::string& name);

}  // namespace ostrel
