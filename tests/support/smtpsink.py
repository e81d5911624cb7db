"""An SMTP sink for tests on 127.0.0.1 (python3-aiosmtpd).

Usage: smtpsink.py OUTDIR MODE [CERT KEY]
MODE: "plain" (no TLS), "starttls" (offers STARTTLS), "smtps" (implicit TLS), "fail" (refuses
every recipient). Every message is written to OUTDIR as N.eml, with N.env holding the envelope
sender and recipients. Any login is accepted. The chosen port is printed on stdout.
"""
import asyncio
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

outdir, mode = sys.argv[1], sys.argv[2]
cert = sys.argv[3] if len(sys.argv) > 3 else None
key = sys.argv[4] if len(sys.argv) > 4 else None


class Sink:
    count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if mode == "fail":
            return "550 5.1.1 mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        Sink.count += 1
        base = os.path.join(outdir, str(Sink.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(base + ".env", "w", encoding="utf-8") as f:
            f.write(envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
        return "250 Message accepted"


def authenticator(server, session, envelope, mechanism, auth_data):
    return AuthResult(success=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


context = None
if cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)

port = free_port()
kwargs = dict(hostname="127.0.0.1", port=port, authenticator=authenticator, auth_require_tls=False,
              decode_data=False)
if mode == "smtps":
    kwargs["ssl_context"] = context
elif mode == "starttls":
    kwargs["tls_context"] = context
controller = Controller(Sink(), **kwargs)
controller.start()
print(port, flush=True)
try:
    sys.stdin.read()   # runs until the test closes stdin or kills the process
finally:
    controller.stop()
