/*
 * Loads and saves run.ini's login name, password and save-password flag, protecting secrets
 * through the SecretBox on write.
 */
#include "net/LoginSettings.h"

#include "platform/Base64.h"

namespace ostrel {
namespace {

constexpr const char* kUserInfo = "UserInfo";
constexpr const char* kGlobal = "Global";

// An empty stored value is returned as empty without trying to unprotect or decode it.
std::string readSecret(const IniFile& runIni, const char* key, const SecretBox& box) {
  const std::string stored = runIni.value(kUserInfo, key, "");
  if (stored.empty()) return {};
  if (auto secret = box.unprotect(stored)) return *secret;
  if (auto plain = base64Decode(stored)) return *plain;
  return {};
}

}  // namespace

SavedCredentials loadCredentials(const IniFile& runIni, const SecretBox& box) {
  SavedCredentials saved;
  saved.userName = readSecret(runIni, "Name", box);
  saved.password = readSecret(runIni, "PassWd", box);
  saved.savePassword = runIni.value(kGlobal, "SavePassWd", "true") != "false";
  return saved;
}

bool saveCredentials(IniFile& runIni, const SecretBox& box, const std::string& userName, const std::string& password,
                     bool savePassword) {
  std::optional<std::string> name;
  // Starts as an empty string, not as nothing, so that when the password is not saved, PassWd is
  // overwritten with an empty value.
  std::optional<std::string> passWd = std::string();
  if (!userName.empty()) name = box.protect(userName);
  if (savePassword && !password.empty()) passWd = box.protect(password);
  // Both secrets are protected before anything is written, so a failure leaves run.ini unchanged.
  // An empty user name leaves the stored Name as it was.
  if ((!userName.empty() && !name) || !passWd) return false;
  if (name) runIni.setValue(kUserInfo, "Name", *name);
  runIni.setValue(kUserInfo, "PassWd", *passWd);
  saveSavePasswordFlag(runIni, savePassword);
  return true;
}

void saveSavePasswordFlag(IniFile& runIni, bool savePassword) {
  runIni.setValue(kGlobal, "SavePassWd", savePassword ? "true" : "false");
}

}  // namespace ostrel
