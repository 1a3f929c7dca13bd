// velmora-trust-root: adds a DER certificate to the local machine's ROOT store, or removes it
// again, so the HTTPS tests trust their own certificate authority in the test prefix only for
// as long as they run. Usage: velmora-trust-root add|remove CERT.der. Exit code 0 on success.
#include <windows.h>
#include <wincrypt.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

struct Store {
    HCERTSTORE handle = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    ~Store() {
        if (handle != nullptr) CertCloseStore(handle, 0);
    }
};

struct Certificate {
    PCCERT_CONTEXT context;
    ~Certificate() {
        if (context != nullptr) CertFreeCertificateContext(context);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<BYTE> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (der.empty()) return 3;
    Store store;
    if (store.handle == nullptr) return 4;
    if (std::strcmp(argv[1], "add") == 0)
        return CertAddEncodedCertificateToStore(store.handle, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                                CERT_STORE_ADD_REPLACE_EXISTING, nullptr)
                   ? 0
                   : 5;
    if (std::strcmp(argv[1], "remove") != 0) return 2;
    const Certificate wanted{CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()))};
    if (wanted.context == nullptr) return 3;
    // Finding the store's copy gives a context the delete may free.
    PCCERT_CONTEXT found = CertFindCertificateInStore(store.handle, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING,
                                                      wanted.context, nullptr);
    if (found == nullptr) return 6;
    return CertDeleteCertificateFromStore(found) ? 0 : 7;
}
