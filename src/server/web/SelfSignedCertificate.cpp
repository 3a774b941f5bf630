/*
 * Keeps a self-signed TLS key and certificate in the data directory's tls folder. The stored pair
 * is reused when it loads, matches, covers every requested name and has more than a week left.
 * Otherwise a fresh P-256 key and certificate are made with OpenSSL and both are written through
 * replaceFile. OpenSSL objects are held in unique_ptr aliases with their matching free functions,
 * so every early return releases them. Names are checked first because they are joined into an
 * OpenSSL configuration string for the subjectAltName extension.
 */
#include "server/web/SelfSignedCertificate.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/FileReplace.h"

namespace ostrel {
namespace {

constexpr long kValidDays = 825;  // what browsers accept of a server certificate at most
// One week, 604800 seconds.
constexpr long kRenewBeforeSeconds = 7L * 24 * 3600;
constexpr std::size_t kMaxPemBytes = 64 * 1024;
constexpr const char* kCommonName = "Ostrel web service";

template <class T, void (*Free)(T*)>
struct Deleter {
  // Lets unique_ptr call the OpenSSL free function that belongs to each type.
  void operator()(T* p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;
using Number = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

void fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
}

bool isIpv4(const std::string& name) {
  in_addr address{};
  return inet_pton(AF_INET, name.c_str(), &address) == 1;
}

// Only plain host names go into the certificate's name list, which is written as text.
bool isHostName(const std::string& name) {
  // At most 253 characters, and only letters, digits, hyphens and dots, so no comma or colon can
  // reach the alternative-name list.
  return !name.empty() && name.size() <= 253 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
}

Bio memoryOf(const std::vector<std::uint8_t>& bytes) {
  // The BIO reads the vector's bytes in place, so the vector must outlive it; in usable the byte
  // vectors are declared first and so are destroyed last.
  return Bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

bool covers(X509* certificate, const std::string& name) {
  // IPv4 names are matched against IP entries, all others against DNS names.
  if (isIpv4(name)) return X509_check_ip_asc(certificate, name.c_str(), 0) == 1;
  return X509_check_host(certificate, name.data(), name.size(), 0, nullptr) == 1;
}

// Whether the stored pair can be served as it is.
bool usable(const TlsFiles& files, const std::vector<std::string>& names) {
  const auto certBytes = readOwnFileBytes(files.certFile, kMaxPemBytes);
  const auto keyBytes = readOwnFileBytes(files.keyFile, kMaxPemBytes);
  if (!certBytes || !keyBytes) return false;
  Bio certBio = memoryOf(*certBytes), keyBio = memoryOf(*keyBytes);
  Certificate certificate(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
  Key key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
  // The key must belong to the certificate, or the pair cannot be served.
  if (!certificate || !key || X509_check_private_key(certificate.get(), key.get()) != 1) return false;
  std::time_t renewAt = std::time(nullptr) + kRenewBeforeSeconds;
  // A notAfter at or before a week from now gives a result of 0 or less, as does a failed
  // comparison, so the pair is made anew.
  if (X509_cmp_time(X509_get0_notAfter(certificate.get()), &renewAt) <= 0) return false;
  // Asking for a name the stored certificate lacks also makes the pair anew.
  return std::all_of(names.begin(), names.end(), [&](const std::string& name) { return covers(certificate.get(), name); });
}

bool addExtension(X509* certificate, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Issuer and subject are both this certificate, which the subject key identifier's "hash" value
  // needs.
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
  return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

std::string alternativeNames(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list += ',';
    list += (isIpv4(name) ? "IP:" : "DNS:") + name;
  }
  return list;
}

std::string pemOf(int (*write)(BIO*, void*), void* object) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || write(bio.get(), object) != 1) return {};
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // The text is copied out while the BIO still holds it; an empty string means failure.
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

int writeCertificate(BIO* bio, void* object) { return PEM_write_bio_X509(bio, static_cast<X509*>(object)); }
int writeKey(BIO* bio, void* object) {
  return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(object), nullptr, nullptr, 0, nullptr, nullptr);
}

// A new key and its certificate as PEM texts; empty texts when OpenSSL fails.
std::pair<std::string, std::string> makePair(const std::vector<std::string>& names) {
  Key key(EVP_EC_gen("P-256"));
  Certificate certificate(X509_new());
  if (!key || !certificate) return {};
  X509* x = certificate.get();
  Number serial(BN_new());
  // 127 random bits keep the serial positive and below 2^127.
  if (!serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(x)))
    return {};
  X509_NAME* subject = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Ostrel"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(kCommonName), -1,
                             -1, 0);
  // Valid from a day back, so that a client whose clock is a little behind accepts it.
  const bool made = X509_set_version(x, X509_VERSION_3) == 1 && X509_set_issuer_name(x, subject) == 1 &&
                    X509_gmtime_adj(X509_getm_notBefore(x), -24L * 3600) &&
                    X509_gmtime_adj(X509_getm_notAfter(x), kValidDays * 24 * 3600) &&
                    X509_set_pubkey(x, key.get()) == 1 &&
                    // Its own authority: a client trusts it by naming this very file.
                    addExtension(x, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
                    addExtension(x, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
                    addExtension(x, NID_ext_key_usage, "serverAuth") &&
                    addExtension(x, NID_subject_key_identifier, "hash") &&
                    addExtension(x, NID_subject_alt_name, alternativeNames(names)) &&
                    X509_sign(x, key.get(), EVP_sha256()) > 0;
  if (!made) return {};
  return {pemOf(writeCertificate, x), pemOf(writeKey, key.get())};
}

}  // namespace

TlsFiles selfSignedFilesIn(const std::string& dataDir) {
  const std::filesystem::path folder = std::filesystem::path(dataDir) / "tls";
  return {(folder / "web.crt").string(), (folder / "web.key").string()};
}

std::vector<std::string> selfSignedNamesFor(const std::string& bindAddress) {
  std::vector<std::string> names{"localhost", "127.0.0.1"};
  if (bindAddress != "0.0.0.0" && bindAddress != "127.0.0.1" && isIpv4(bindAddress)) names.push_back(bindAddress);
  char host[256] = {};
  // One byte is held back so the zeroed buffer stays NUL-terminated even if the name fills it.
  if (gethostname(host, sizeof host - 1) == 0 && isHostName(host) && std::string(host) != "localhost")
    names.emplace_back(host);
  return names;
}

std::optional<TlsFiles> ensureSelfSignedCertificate(const std::string& dataDir, const std::vector<std::string>& names,
                                                    std::string* error) {
  for (const std::string& name : names) {
    // Every name is checked before any file is touched.
    if (!isIpv4(name) && !isHostName(name)) {
      fail(error, "not a host name or IPv4 address: " + name);
      return std::nullopt;
    }
  }
  const TlsFiles files = selfSignedFilesIn(dataDir);
  if (usable(files, names)) return files;
  std::error_code ec;
  // An error here is not reported itself; the writes below then fail and report it.
  std::filesystem::create_directories(std::filesystem::path(files.certFile).parent_path(), ec);
  const auto [certificate, key] = makePair(names);
  if (certificate.empty() || key.empty()) {
    fail(error, "cannot make a key and certificate");
    return std::nullopt;
  }
  // The key first: a certificate without its key is made anew at the next start.
  if (!replaceFile(files.keyFile, key.data(), key.size(), 0600) ||
      !replaceFile(files.certFile, certificate.data(), certificate.size(), 0644)) {
    fail(error, "cannot write " + files.certFile + " and " + files.keyFile);
    return std::nullopt;
  }
  return files;
}

}  // namespace ostrel
