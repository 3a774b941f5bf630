#pragma once
// Where the client finds its service, kept in the Service section of run.ini: the web
// service's address and, for a service whose own list of quote servers does not fit, one
// quote server and its port; and the certificate it trusts for an https service. The command line's --web, --host and --port win over them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"

namespace ostrel {

struct ServiceSettings {
  std::string webAddress;   // http:// or https:// base address ending with "/"; empty: the built-in one
  std::string quoteServer;  // dotted IPv4; empty: the server chosen from the login window's list
  int quotePort = 0;        // 1-65535; 0: the usual ports are probed in turn
  // Certificate trusted for an https:// service besides the system's authorities, kept
  // as CaFile in the Web section; empty: none.
  std::string caFile;

  bool operator==(const ServiceSettings&) const = default;
};

// A value that is not usable reads as unset and is named, with its key, in problems.
ServiceSettings loadServiceSettings(const IniFile& runIni, std::vector<std::string>* problems = nullptr);
// An unset field removes its key.
void saveServiceSettings(IniFile& runIni, const ServiceSettings& settings);

// base with every field that overrides sets.
ServiceSettings withOverrides(ServiceSettings base, const ServiceSettings& overrides);

// Trusts the certificate that settings name (or none beyond the system's) for every
// https:// request of the process.
void trustServiceCertificate(const ServiceSettings& settings);

// The web base address in effect: the setting, else the built-in address.
std::string webBaseOf(const ServiceSettings& settings);
// The quote port when one is set, else the ports the start-up synchronisation probes.
std::vector<std::uint16_t> quotePortsOf(const ServiceSettings& settings);

// A typed web address as the settings keep it: blanks trimmed, "http://" put in front of
// an address without a scheme, "/" at its end. Nothing when it is not an http or https
// address of a host, or carries a query or a fragment.
std::optional<std::string> normalWebAddress(std::string_view typed);
bool isDottedIpv4(std::string_view text);

}  // namespace ostrel
