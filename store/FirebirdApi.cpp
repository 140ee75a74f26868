#include "store/FirebirdApi.h"

namespace FirebirdApi {

Firebird::IMaster *Master() { return Firebird::fb_get_master_interface(); }

QString ErrorText(Firebird::IStatus *status) {
  char buffer[2048];
  Master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
  return QString::fromUtf8(buffer).trimmed();
}

}  // namespace FirebirdApi
