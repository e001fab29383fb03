#!/usr/bin/env python3
"""Carries ssh's connection to HOST:PORT (as a ProxyCommand: standard input
and output on one side, the socket on the other) and delivers every chunk
DELAY milliseconds after it arrived, in order, each way: a link with that
much latency added in both directions, for kernels without tc netem. It ends
when either side closes."""
import collections
import os
import socket
import sys
import threading
import time


def carry(read, write, delay, end=None):
    queue = collections.deque()
    ready = threading.Condition()

    def reader():
        while True:
            try:
                data = read()
            except OSError:
                data = b""
            with ready:
                queue.append((time.monotonic() + delay, data))
                ready.notify()
            if not data:
                return

    threading.Thread(target=reader, daemon=True).start()
    while True:
        with ready:
            while not queue:
                ready.wait()
            due, data = queue.popleft()
        wait = due - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        if not data:
            if end:
                end()
            break
        try:
            write(data)
        except OSError:
            break


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: delay_relay.py HOST PORT DELAY_MS")
    host, port, delay = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]) / 1000
    sock = socket.create_connection((host, port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    stdin, stdout = sys.stdin.fileno(), sys.stdout.fileno()

    def to_socket(data):
        sock.sendall(data)

    def to_stdout(data):
        while data:
            n = os.write(stdout, data)
            data = data[n:]

    def close_up():
        try:
            sock.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    up = threading.Thread(target=carry, args=(lambda: os.read(stdin, 65536), to_socket, delay, close_up),
                          daemon=True)
    up.start()
    carry(lambda: sock.recv(65536), to_stdout, delay)
    # The server closed: nothing more goes either way.
    os._exit(0)


if __name__ == "__main__":
    main()
