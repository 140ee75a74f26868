// The relay the mail tests share: started once per test program, emptied before each test.
#pragma once

#include "mail/TavMailWork.h"
#include "tests/mail/server/SmtpTestServer.h"

#include <gtest/gtest.h>

inline const QString kTestSender = QStringLiteral("sender@sarvo.test");
inline const QString kTestPassword = QStringLiteral("test-password");
// Recipients of this domain are refused by the relay.
inline const QString kRefusedDomain = QStringLiteral("@refused.test");

class TMailRelayTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    TSmtpTestServer::Options options;
    options.Pki = RelayPki();
    options.User = kTestSender;
    options.Password = kTestPassword;
    options.RefuseSuffix = kRefusedDomain;
    FRelay = new TSmtpTestServer(options);
  }
  static void TearDownTestSuite() {
    delete FRelay;
    FRelay = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(FRelay->IsRunning()) << FRelay->Error().toStdString();
    FRelay->Clear();
  }

  // Trusts the relay's CA; short timeouts so that the failure cases end quickly.
  static TMailTransport Transport() {
    TMailTransport transport;
    transport.CaFile = RelayPki().CaCert;
    transport.ConnectTimeoutMs = 5000;
    transport.TotalTimeoutMs = 20000;
    return transport;
  }

  static inline TSmtpTestServer *FRelay = nullptr;
};
