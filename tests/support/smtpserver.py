#!/usr/bin/env python3
"""A local SMTP server for the mail tests: aiosmtpd on 127.0.0.1 with a port of its own choosing.

Prints the port on the first line of its output, then serves until its standard input closes.
Every command it receives goes to FOLDER/commands.log (AUTH continuation lines are not
commands); each delivery's raw bytes go to FOLDER/delivery-N.eml and its envelope to
FOLDER/delivery-N.json, both written before the server answers the message.

With --flood it is no SMTP server at all but a hostile one: each connection gets an endless
greeting, either one line that never ends (no-newline) or continuation lines "220-..." without
a last line (continuation), written as fast as the client takes them. With --unavailable each
connection gets "554 ... Service unavailable" for its greeting and is closed.
"""

import argparse
import asyncio
import json
import os
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult


def write_atomically(path, data):
    part = path + ".part"
    with open(part, "wb") as f:
        f.write(data)
    os.replace(part, path)


class Handler:
    def __init__(self, folder, refuse_rcpt, refuse_data):
        self.folder = folder
        self.refuse_rcpt = refuse_rcpt
        self.refuse_data = refuse_data
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refuse_rcpt:
            return "550 5.1.1 Recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.refuse_data:
            return "554 5.6.0 Message refused"
        self.count += 1
        base = os.path.join(self.folder, "delivery-%d" % self.count)
        write_atomically(base + ".json", json.dumps(
            {"from": envelope.mail_from, "to": envelope.rcpt_tos}).encode("utf-8"))
        write_atomically(base + ".eml", envelope.original_content)
        return "250 OK delivered"


def logged_smtp(folder, silent_at):
    log_path = os.path.join(folder, "commands.log")

    class LoggedSMTP(SMTP):
        pass

    def wrap(verb):
        original = getattr(SMTP, "smtp_" + verb)

        async def method(self, arg):
            with open(log_path, "a", encoding="utf-8") as log:
                log.write((verb + " " + (arg or "")).rstrip() + "\n")
            if verb == silent_at:
                await asyncio.sleep(3600)
            return await original(self, arg)

        setattr(LoggedSMTP, "smtp_" + verb, method)

    for verb in ("HELO", "EHLO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "RSET", "NOOP", "QUIT"):
        wrap(verb)
    return LoggedSMTP


async def flood(kind, reader, writer):
    if kind == "no-newline":
        chunk = b"220" + b"x" * 4093
    else:
        chunk = b"220-mail.test is still greeting you\r\n" * 100
    try:
        while True:
            writer.write(chunk)
            await writer.drain()
    except (ConnectionError, OSError):
        pass
    finally:
        writer.close()


async def unavailable(reader, writer):
    try:
        writer.write(b"554 5.3.2 mail.test Service unavailable\r\n")
        await writer.drain()
        await asyncio.wait_for(reader.read(1024), 5)
    except (ConnectionError, OSError, asyncio.TimeoutError):
        pass
    finally:
        writer.close()


def main():
    warnings.simplefilter("ignore")
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--security", choices=("plain", "starttls", "tls"), default="plain")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--plain-auth-only", action="store_true")
    parser.add_argument("--refuse-rcpt", action="store_true")
    parser.add_argument("--refuse-data", action="store_true")
    parser.add_argument("--silent-at", default="")
    parser.add_argument("--flood", choices=("no-newline", "continuation"))
    parser.add_argument("--unavailable", action="store_true")
    args = parser.parse_args()

    context = None
    if args.security != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    kwargs = {"decode_data": False, "hostname": "mail.test", "auth_require_tls": False}
    if args.user:
        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = (auth_data.login == args.user.encode("utf-8")
                  and auth_data.password == args.password.encode("utf-8"))
            # Not handled here: the server itself answers 235 or 535.
            return AuthResult(success=ok, handled=False)
        kwargs["authenticator"] = authenticator
        if args.plain_auth_only:
            kwargs["auth_exclude_mechanism"] = ["LOGIN"]
    if args.security == "starttls":
        kwargs["tls_context"] = context

    handler = Handler(args.folder, args.refuse_rcpt, args.refuse_data)
    smtp_class = logged_smtp(args.folder, args.silent_at)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    if args.unavailable:
        server = loop.run_until_complete(asyncio.start_server(unavailable, host="127.0.0.1", port=0))
    elif args.flood:
        server = loop.run_until_complete(asyncio.start_server(
            lambda r, w: flood(args.flood, r, w), host="127.0.0.1", port=0))
    else:
        server = loop.run_until_complete(loop.create_server(
            lambda: smtp_class(handler, loop=loop, **kwargs), host="127.0.0.1", port=0,
            ssl=context if args.security == "tls" else None))
    print(server.sockets[0].getsockname()[1], flush=True)

    def stdin_readable():
        if not sys.stdin.buffer.read1(4096):
            loop.stop()

    loop.add_reader(sys.stdin.fileno(), stdin_readable)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
