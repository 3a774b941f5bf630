#pragma once
// The saved credentials of run.ini: UserInfo/Name and UserInfo/PassWd in protected form,
// and Global/SavePassWd.
#include <string>

#include "platform/IniFile.h"
#include "platform/SecretBox.h"

namespace ostrel {

struct SavedCredentials {
  std::string userName;
  std::string password;
  bool savePassword = true;  // any SavePassWd other than "false", a missing one included
};

// A value that does not unprotect is read as plain standard Base64 of the text (the form
// older installations wrote), and as empty when it is not that either.
SavedCredentials loadCredentials(const IniFile& runIni, const SecretBox& box);

// After a successful login: the user name when not empty, the password when savePassword
// is set (PassWd empty otherwise) and SavePassWd "true" or "false". False, with nothing of
// the secrets written, when they cannot be protected.
bool saveCredentials(IniFile& runIni, const SecretBox& box, const std::string& userName, const std::string& password,
                     bool savePassword);

void saveSavePasswordFlag(IniFile& runIni, bool savePassword);

}  // namespace ostrel
