/*
 * Reads, writes and combines the client's service settings held in run.ini's Service and Web
 * sections. loadServiceSettings checks each key on its own: web address normalised, quote server
 * as dotted IPv4, port as a decimal number, certificate file by its content. A failing field stays
 * at its empty default and is described in problems. saveServiceSettings writes the fields back,
 * removing the key of each empty one. withOverrides lays command-line values over loaded ones, and
 * the last three functions derive what the session uses: trusted certificate, web base and ports
 * to probe.
 */
#include "net/ServiceSettings.h"

#include <arpa/inet.h>

#include <charconv>

#include "net/HttpUrl.h"
#include "net/StartupSync.h"
#include "net/TrustedCertificate.h"
#include "platform/SessionValues.h"

namespace ostrel {
namespace {

constexpr const char* kService = "Service";
constexpr const char* kWebAddressKey = "WebAddress";
constexpr const char* kQuoteServerKey = "QuoteServer";
constexpr const char* kQuotePortKey = "QuotePort";
constexpr const char* kWeb = "Web";
constexpr const char* kCaFileKey = "CaFile";
constexpr int kMaxPort = 65535;

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int> portNumber(std::string_view text) {
  int port = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The whole text must be consumed and it is not trimmed, so " 80" and "80x" fail; "0" passes but
  // then counts as unset.
  if (ec != std::errc{} || end != text.data() + text.size() || port < 0 || port > kMaxPort) return std::nullopt;
  return port;
}

}  // namespace

std::optional<std::string> normalWebAddress(std::string_view typed) {
  typed = trimmed(typed);
  // Inner blanks, "?" and "#" refuse the address outright rather than being escaped.
  if (typed.empty() || typed.find_first_of(" \t?#") != std::string_view::npos) return std::nullopt;
  std::string address(typed);
  if (address.find("://") == std::string::npos) address = "http://" + address;
  if (!parseHttpUrl(address)) return std::nullopt;
  if (address.back() != '/') address += '/';
  return address;
}

bool isDottedIpv4(std::string_view text) {
  in_addr address{};
  return ::inet_pton(AF_INET, std::string(text).c_str(), &address) == 1;
}

ServiceSettings loadServiceSettings(const IniFile& runIni, std::vector<std::string>* problems) {
  const auto complain = [problems](const char* key, const std::string& value, const char* expected,
                                   const char* section = kService) {
    // Example line: Service/QuotePort "abc" is not a port number from 0 to 65535.
    if (problems) problems->push_back(std::string(section) + "/" + key + " \"" + value + "\" is not " + expected);
  };
  ServiceSettings settings;
  if (const std::string web = runIni.value(kService, kWebAddressKey, ""); !web.empty()) {
    // A web address is kept in its normalised form, not as typed.
    if (auto address = normalWebAddress(web)) settings.webAddress = *address;
    else complain(kWebAddressKey, web, "an http:// or https:// address");
  }
  if (const std::string host = runIni.value(kService, kQuoteServerKey, ""); !host.empty()) {
    if (isDottedIpv4(host)) settings.quoteServer = host;
    else complain(kQuoteServerKey, host, "a dotted IPv4 address");
  }
  if (const std::string port = runIni.value(kService, kQuotePortKey, ""); !port.empty()) {
    if (auto number = portNumber(port)) settings.quotePort = *number;
    else complain(kQuotePortKey, port, "a port number from 0 to 65535");
  }
  if (const std::string caFile = runIni.value(kWeb, kCaFileKey, ""); !caFile.empty()) {
    if (isCertificateFile(caFile)) settings.caFile = caFile;
    else complain(kCaFileKey, caFile, "a readable PEM certificate file", kWeb);
  }
  return settings;
}

void saveServiceSettings(IniFile& runIni, const ServiceSettings& settings) {
  const auto put = [&runIni](const char* key, const std::string& value) {
    if (value.empty()) runIni.removeKey(kService, key);
    else runIni.setValue(kService, key, value);
  };
  put(kWebAddressKey, settings.webAddress);
  put(kQuoteServerKey, settings.quoteServer);
  // A port of 0 or below saves as no key, the same as never set.
  put(kQuotePortKey, settings.quotePort > 0 ? std::to_string(settings.quotePort) : "");
  if (settings.caFile.empty()) runIni.removeKey(kWeb, kCaFileKey);
  else runIni.setValue(kWeb, kCaFileKey, settings.caFile);
}

ServiceSettings withOverrides(ServiceSettings base, const ServiceSettings& overrides) {
  // Each field overrides only when set, so an override cannot clear a loaded value back to empty.
  if (!overrides.webAddress.empty()) base.webAddress = overrides.webAddress;
  if (!overrides.quoteServer.empty()) base.quoteServer = overrides.quoteServer;
  if (overrides.quotePort > 0) base.quotePort = overrides.quotePort;
  return base;
}

// An empty caFile resets the process to the system authorities alone.
void trustServiceCertificate(const ServiceSettings& settings) { setTrustedCertificateFile(settings.caFile); }

std::string webBaseOf(const ServiceSettings& settings) {
  return settings.webAddress.empty() ? defaults::kWebBaseUrl : settings.webAddress;
}

std::vector<std::uint16_t> quotePortsOf(const ServiceSettings& settings) {
  if (settings.quotePort > 0) return {static_cast<std::uint16_t>(settings.quotePort)};
  // Example: quotePort 8000 yields {8000}; 0 yields every kQuotePorts entry, in their order.
  return kQuotePorts;
}

}  // namespace ostrel
