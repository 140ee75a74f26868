#!/usr/bin/python3
"""An SMTP relay on loopback for the mail tests (aiosmtpd's Controller).

STARTTLS required (unless --no-starttls) and AUTH (LOGIN, PLAIN) with one test account. Every
delivered message goes to OUT/msg-NNNN.eml (the bytes after DATA, as received) with
OUT/msg-NNNN.json (envelope sender, recipients, whether the session was encrypted, the login);
every login attempt is a line of OUT/auth.log. Prints "READY <port>" when it listens and stops
when its standard input closes.
"""
import argparse
import json
import logging
import os
import socket
import ssl
import sys
import threading
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


def free_port(host):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


class Handler:
    def __init__(self, out, refuse):
        self.out = out
        self.refuse = refuse
        self.count = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refuse and address.endswith(self.refuse):
            return "550 5.1.1 <%s>: recipient refused" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            base = os.path.join(self.out, "msg-%04d" % self.count)
        meta = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "login": session.auth_data if isinstance(session.auth_data, str) else None,
        }
        # Written under temporary names first: a reader never sees half a message.
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(meta, f)
        os.replace(base + ".json.tmp", base + ".json")
        os.replace(base + ".eml.tmp", base + ".eml")
        return "250 Message accepted for delivery"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--no-starttls", action="store_true")
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--refuse", default="", help="refuse recipients ending with this text")
    a = p.parse_args()

    # The plain relay exists to show that the client refuses it; its AUTH-in-clear warning is moot.
    warnings.filterwarnings("ignore", message="Requiring AUTH while not requiring TLS")
    # Refused handshakes are what some tests want; keep their tracebacks out of the test output.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    tls = None
    if not a.no_starttls:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.minimum_version = ssl.TLSVersion.TLSv1_2
        tls.load_cert_chain(a.cert, a.key)

    auth_log = os.path.join(a.out, "auth.log")

    def authenticator(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode("utf-8", "replace")
        ok = login == a.user and auth_data.password == a.password.encode("utf-8")
        with open(auth_log, "a", encoding="utf-8") as f:
            f.write("%s %s %s tls=%d\n" % (mechanism, login, "ok" if ok else "fail", session.ssl is not None))
        if ok:
            return AuthResult(success=True, auth_data=login)
        return AuthResult(success=False, handled=False)  # the server answers 535

    controller = None
    for _ in range(20):
        controller = Controller(
            Handler(a.out, a.refuse), hostname=a.host, port=free_port(a.host),
            tls_context=tls, require_starttls=tls is not None,
            auth_required=True, auth_require_tls=tls is not None, authenticator=authenticator)
        try:
            controller.start()
            break
        except Exception:  # the port was taken in between: try another one
            controller = None
    if controller is None:
        print("FAILED", flush=True)
        return 1
    print("READY %d" % controller.port, flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
