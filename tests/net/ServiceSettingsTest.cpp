// The Service section of run.ini: the addresses typed into the service dialog, what is
// read back, what the command line overrides and the ports the synchronisation tries.
#include "net/ServiceSettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "net/StartupSync.h"

namespace ostrel {
namespace {

TEST(ServiceSettingsTest, TypedWebAddressesTakeTheirNormalForm) {
  const struct {
    const char* typed;
    const char* kept;  // nullptr: refused
  } cases[] = {
      {"http://quotes.example:8080/", "http://quotes.example:8080/"},
      {"  https://quotes.example/ostrel  ", "https://quotes.example/ostrel/"},
      {"192.168.1.10:8080", "http://192.168.1.10:8080/"},
      {"HTTP://Quotes.Example", "HTTP://Quotes.Example/"},
      {"", nullptr},
      {"ftp://quotes.example/", nullptr},
      {"http://", nullptr},
      {"http://quotes.example:99999/", nullptr},
      {"http://quotes.example/?user=a", nullptr},
      {"http://quotes example/", nullptr},
  };
  for (const auto& c : cases) {
    const auto kept = normalWebAddress(c.typed);
    if (c.kept) EXPECT_EQ(kept, std::optional<std::string>(c.kept)) << c.typed;
    else EXPECT_FALSE(kept) << c.typed << " -> " << *kept;
  }
  // Only four dot-separated numbers of at most 255 each, with no padding, count as dotted IPv4.
  EXPECT_TRUE(isDottedIpv4("10.0.0.8"));
  for (const char* host : {"quotes.example", "10.0.0", "10.0.0.256", " 10.0.0.8", ""}) {
    EXPECT_FALSE(isDottedIpv4(host)) << host;
  }
}

TEST(ServiceSettingsTest, SavedSettingsReadBackAndUnusableValuesAreNamed) {
  // The comment line and the unrelated Other key must survive the save, which rewrites only the
  // keys it owns.
  IniFile ini = IniFile::parse("; kept\n[Service]\nOther=1\n");
  const ServiceSettings saved{"http://10.0.0.8:8080/", "10.0.0.9", 50002, ""};
  saveServiceSettings(ini, saved);
  std::vector<std::string> problems;
  // Read back from the saved text rather than the in-memory file, so the round trip goes through
  // the written form.
  EXPECT_EQ(loadServiceSettings(IniFile::parse(ini.text()), &problems), saved);
  EXPECT_TRUE(problems.empty());
  EXPECT_NE(ini.text().find("; kept"), std::string::npos);
  EXPECT_EQ(ini.value("Service", "Other"), "1");

  // Unset fields remove their keys.
  saveServiceSettings(ini, ServiceSettings{});
  for (const char* key : {"WebAddress", "QuoteServer", "QuotePort"}) EXPECT_FALSE(ini.value("Service", key)) << key;
  EXPECT_EQ(loadServiceSettings(ini), ServiceSettings{});

  // A hand-edited file: a value that cannot be used is left out and named.
  const IniFile edited =
      IniFile::parse("[Service]\nWebAddress=quotes.example:8080\nQuoteServer=quotes.example\nQuotePort=70000\n");
  // A web address without a scheme is still normalised and used, while the host name and the port
  // 70000 are left out as empty and 0; each is named with its key and quoted value, in file order.
  const ServiceSettings read = loadServiceSettings(edited, &problems);
  EXPECT_EQ(read, (ServiceSettings{"http://quotes.example:8080/", "", 0, ""}));
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("Service/QuoteServer \"quotes.example\""), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("Service/QuotePort \"70000\""), std::string::npos) << problems[1];
}

// The certificate to trust is kept in the Web section and read back only while its file
// holds a certificate; a missing or other file is named and trusted nothing.
TEST(ServiceSettingsTest, TheTrustedCertificateIsKeptWhileItsFileHoldsOne) {
  // A directory named by the process id keeps concurrent test runs from sharing these files.
  const auto dir = std::filesystem::temp_directory_path() / ("ostrel-service-ca-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string certificate = (dir / "web.crt").string(), other = (dir / "notes.txt").string();
  // A file with the certificate markers counts as holding a certificate; the plain text file
  // beside it does not.
  std::ofstream(certificate) << "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
  std::ofstream(other) << "not a certificate\n";

  IniFile ini;
  ServiceSettings saved;
  saved.caFile = certificate;
  saveServiceSettings(ini, saved);
  EXPECT_EQ(ini.value("Web", "CaFile"), certificate);
  EXPECT_EQ(loadServiceSettings(ini), saved);
  saveServiceSettings(ini, ServiceSettings{});
  EXPECT_FALSE(ini.value("Web", "CaFile"));

  for (const std::string& unusable : {other, (dir / "missing.crt").string()}) {
    std::vector<std::string> problems;
    // Both a non-certificate file and a missing one leave caFile empty and add exactly one problem
    // naming Web/CaFile.
    EXPECT_EQ(loadServiceSettings(IniFile::parse("[Web]\nCaFile=" + unusable + "\n"), &problems).caFile, "");
    ASSERT_EQ(problems.size(), 1u) << unusable;
    EXPECT_NE(problems[0].find("Web/CaFile"), std::string::npos) << problems[0];
  }
  std::filesystem::remove_all(dir);
}

TEST(ServiceSettingsTest, TheCommandLineWinsFieldByField) {
  const ServiceSettings runIni{"http://10.0.0.8:8080/", "10.0.0.9", 50002, ""};
  // An empty string or a zero port in the overrides keeps the run.ini value; a set field replaces
  // it.
  EXPECT_EQ(withOverrides(runIni, {}), runIni);
  EXPECT_EQ(withOverrides(runIni, {"", "127.0.0.1", 0, ""}), (ServiceSettings{"http://10.0.0.8:8080/", "127.0.0.1", 50002, ""}));
  EXPECT_EQ(withOverrides({}, {"http://127.0.0.1:9/", "", 7, ""}), (ServiceSettings{"http://127.0.0.1:9/", "", 7, ""}));

  // With nothing set, the web base is port 8080 on loopback and the quote ports are the usual
  // list; a set port replaces that list with itself alone.
  EXPECT_EQ(webBaseOf({}), "http://127.0.0.1:8080/");
  EXPECT_EQ(webBaseOf(runIni), "http://10.0.0.8:8080/");
  EXPECT_EQ(quotePortsOf({}), kQuotePorts);
  EXPECT_EQ(quotePortsOf(runIni), (std::vector<std::uint16_t>{50002}));
}

}  // namespace
}  // namespace ostrel
