#!/usr/bin/env python3
"""Whether the X server of display NUMBER lets in a client that shows it no cookie, as any user
of the machine could try: exit code 0 when it refuses the client, 1 when it lets it in, 2 when
no server has that display.
Usage: x_probe.py NUMBER
"""
import socket
import struct
import sys


def lets_in(number):
    """Opens a connection without authorization; True when the server accepts it."""
    # The server listens on a named socket and on an abstract one of the same name.
    for address in (f"/tmp/.X11-unix/X{number}", f"\0/tmp/.X11-unix/X{number}"):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            client.settimeout(20)
            try:
                client.connect(address)
            except FileNotFoundError:
                continue
            # Byte order "l", protocol 11.0, an empty authorization name and data; the reply's
            # first byte is 1 for a connection accepted (0 refused, 2 asked for more).
            client.sendall(struct.pack("<cxHHHHxx", b"l", 11, 0, 0, 0))
            return client.recv(1) == b"\x01"
    print(f"x_probe.py: no X server has display :{number}", file=sys.stderr)
    sys.exit(2)


sys.exit(1 if lets_in(int(sys.argv[1])) else 0)
