# A second resource of the test account (the user's own chat client), driven line by line on
# standard input: "<show> [status]" (show: available, away, xa, dnd), "quit". It prints
# "ready" once signed in, "presence <resource> <type>" for every presence of the account's
# other resources and "priority <resource> <n>" for each available one. Run with Debian's /usr/bin/python3 (slixmpp).
import asyncio
import sys

import slixmpp


class SecondClient(slixmpp.ClientXMPP):
    def __init__(self, jid, password):
        super().__init__(jid, password)
        self.add_event_handler("session_start", self.on_start)
        self.add_event_handler("presence", self.on_presence)

    async def on_start(self, _event):
        print("ready", flush=True)
        self.loop.add_reader(sys.stdin.fileno(), self.on_command)

    def on_presence(self, presence):
        sender = presence["from"]
        if sender.bare == self.boundjid.bare and sender.resource != self.boundjid.resource:
            print("presence", sender.resource, presence["type"], flush=True)
            if presence["type"] == "available":
                print("priority", sender.resource, presence["priority"], flush=True)

    def on_command(self):
        line = sys.stdin.readline()
        words = line.strip().split(" ", 1)
        if not line or words[0] == "quit":
            self.loop.remove_reader(sys.stdin.fileno())
            self.disconnect()
            return
        status = words[1] if len(words) > 1 else None
        if words[0] == "available":
            self.send_presence(pstatus=status)
        else:
            self.send_presence(pshow=words[0], pstatus=status)


def main():
    jid, password, host, port = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    client = SecondClient(jid, password)
    client["feature_mechanisms"].unencrypted_plain = True
    client.enable_starttls = False
    client.enable_direct_tls = False
    client.enable_plaintext = True
    client.connect((host, port))
    client.loop.run_until_complete(asyncio.wait_for(client.disconnected, 120))


main()
