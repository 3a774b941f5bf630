/*
 * Checks how login credentials and proxy settings are written to and read back from an IniFile,
 * with secrets sealed by a SecretBox whose key file sits in a per-process temporary directory.
 * Saved secrets must not appear in plain or Base64 form, and older plain values still load.
 * Nothing may be written when the key cannot be used. Loaded proxy settings are also applied to
 * the HttpClient singleton, and the resulting access mode and proxy kind are checked.
 */
#include "net/LoginSettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "net/ProxySettings.h"
#include "platform/Base64.h"

namespace ostrel {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrently running test binaries out of each other's
    // directory; TearDown removes it.
    dir_ = std::filesystem::temp_directory_path() / ("login-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Each call builds a new SecretBox on the same key path, so a round trip passes only when boxes
  // on one path can read each other's values.
  SecretBox box() const { return SecretBox((dir_ / "secret.key").string()); }
  std::filesystem::path dir_;
};

TEST_F(SettingsTest, CredentialsAreSavedProtectedAndReadBack) {
  IniFile ini = IniFile::parse("; kept\n[Global]\nInstallFlag=20120522\n");
  ASSERT_TRUE(saveCredentials(ini, box(), "张三", "secret", true));
  // Neither the clear password nor its plain Base64 form may appear anywhere in the text.
  EXPECT_EQ(ini.text().find("secret"), std::string::npos);
  EXPECT_EQ(ini.text().find(base64Encode("secret")), std::string::npos);
  EXPECT_EQ(ini.value("Global", "SavePassWd"), "true");
  SavedCredentials saved = loadCredentials(ini, box());
  EXPECT_EQ(saved.userName, "张三");
  EXPECT_EQ(saved.password, "secret");
  EXPECT_TRUE(saved.savePassword);

  // Not saving the password empties it but keeps the name.
  ASSERT_TRUE(saveCredentials(ini, box(), "张三", "secret", false));
  saved = loadCredentials(ini, box());
  EXPECT_EQ(saved.userName, "张三");
  EXPECT_EQ(saved.password, "");
  EXPECT_FALSE(saved.savePassword);
  EXPECT_EQ(ini.value("UserInfo", "PassWd"), "");
  EXPECT_EQ(ini.value("Global", "InstallFlag"), "20120522");
}

TEST_F(SettingsTest, OlderPlainFormsAndMissingValuesHaveTheirFallbacks) {
  // Older layout: Name in plain Base64, PassWd not decodable at all, and the proxy password stored
  // as clear text.
  const IniFile older = IniFile::parse("[UserInfo]\nName=" + base64Encode("old user") +
                                       "\nPassWd=not base64!\n[ProxyInfo]\nProxyPassWord=plain proxy pw\n");
  const SavedCredentials saved = loadCredentials(older, box());
  EXPECT_EQ(saved.userName, "old user");
  EXPECT_EQ(saved.password, "") << "a value that cannot be decoded is empty";
  EXPECT_TRUE(saved.savePassword) << "SavePassWd missing checks the box";
  EXPECT_EQ(loadProxySettings(older, box()).password, "plain proxy pw");
  // Each of these four SavePassWd values, including "no", empty and "FALSE", loads with
  // savePassword set.
  for (const char* flag : {"true", "no", "", "FALSE"})
    EXPECT_TRUE(loadCredentials(IniFile::parse(std::string("[Global]\nSavePassWd=") + flag + "\n"), box()).savePassword)
        << flag;
}

TEST_F(SettingsTest, NothingIsWrittenWhenSecretsCannotBeProtected) {
  // The key path lies under a directory that does not exist, so both saves fail and the file text
  // stays empty.
  const SecretBox unusable((dir_ / "missing" / "secret.key").string());
  IniFile ini;
  EXPECT_FALSE(saveCredentials(ini, unusable, "u", "p", true));
  EXPECT_FALSE(saveProxySettings(ini, unusable, ProxySettings{3, 3, "proxy", 8080, "pu", "pp"}));
  EXPECT_EQ(ini.text(), "");
}

TEST_F(SettingsTest, ProxySettingsRoundTripAndConfigureTheClient) {
  IniFile ini;
  // Field order, as the checks below read it: access type, proxy type, address, port, user,
  // password.
  const ProxySettings socks4{3, 1, "10.1.1.1", 1080, "", ""};
  ASSERT_TRUE(saveProxySettings(ini, box(), socks4));
  EXPECT_EQ(ini.value("ProxyInfo", "ProxyType"), "1");
  ASSERT_TRUE(saveProxySettings(ini, box(), ProxySettings{3, 2, "10.1.1.2", 1081, "pu", "proxy secret"}));
  EXPECT_EQ(ini.text().find("proxy secret"), std::string::npos);
  const ProxySettings loaded = loadProxySettings(ini, box());
  EXPECT_EQ(loaded.accessType, 3);
  EXPECT_EQ(loaded.proxyType, 2);
  EXPECT_EQ(loaded.address, "10.1.1.2");
  EXPECT_EQ(loaded.port, 1081);
  EXPECT_EQ(loaded.password, "proxy secret");

  // instance() returns the same object each time, and destroy() at the end releases it.
  HttpClient& client = *HttpClient::instance();
  ASSERT_EQ(&client, HttpClient::instance());
  applyProxySettings(loaded, client);
  // Access type 3 with an address maps to NamedProxy, and proxy type 2 maps to Socks5.
  EXPECT_EQ(client.proxy().accessMode, HttpAccessMode::NamedProxy);
  EXPECT_EQ(client.proxy().kind, HttpProxyKind::Socks5);
  EXPECT_EQ(client.proxy().address, "10.1.1.2");
  EXPECT_EQ(client.proxy().user, "pu");

  // The rows are applied in turn to one client, so the row with the unknown access type 7 expects
  // the values left by the row before it.
  const struct {
    ProxySettings settings;
    HttpAccessMode mode;
    HttpProxyKind kind;
  } cases[] = {
      {{1, 0, "", 0, "", ""}, HttpAccessMode::Direct, HttpProxyKind::Socks5},
      {{0, 0, "", 0, "", ""}, HttpAccessMode::System, HttpProxyKind::Socks5},
      {{3, 0, "", 0, "", ""}, HttpAccessMode::System, HttpProxyKind::Socks5},     // no address: mode 0
      {{7, 1, "x", 1, "", ""}, HttpAccessMode::System, HttpProxyKind::Socks5},    // unknown: unchanged
      {{3, 0, "x", 1, "", ""}, HttpAccessMode::NamedProxy, HttpProxyKind::Http},  // kind 0 is HTTP
  };
  for (const auto& c : cases) {
    applyProxySettings(c.settings, client);
    EXPECT_EQ(client.proxy().accessMode, c.mode) << c.settings.accessType;
    EXPECT_EQ(client.proxy().kind, c.kind) << c.settings.accessType;
  }
  // A port of 70000 does not fit 16 bits and loads as 0, and the non-numeric AccessType does not
  // stop the load.
  EXPECT_EQ(loadProxySettings(IniFile::parse("[ProxyInfo]\nProxyPort=70000\nAccessType=x\n"), box()).port, 0);
  ProcessObject<HttpClient>::destroy();
}

}  // namespace
}  // namespace ostrel
