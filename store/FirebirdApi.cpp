#include "store/FirebirdApi.h"

namespace FirebirdApi {

Firebird::IMaster *Master() { return Firebird::fb_get_master_interface(); }

QString ErrorText(Firebird::IStatus *status) {
  char buffer[2048];
  Master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
  return QString::fromUtf8(buffer).trimmed();
}

std::vector<intptr_t> ErrorCodes(Firebird::IStatus *status) {
  std::vector<intptr_t> codes;
  const intptr_t *v = status->getErrors();
  // pairs of an argument kind and its value; a string of isc_arg_cstring takes a length too
  while (v && *v != isc_arg_end) {
    const intptr_t kind = v[0];
    if (kind == isc_arg_gds) codes.push_back(v[1]);
    v += kind == isc_arg_cstring ? 3 : 2;
  }
  return codes;
}

}  // namespace FirebirdApi
