#!/usr/bin/python3
"""Small FTP server for the remote download tests: serves the folder given as
the first argument on 127.0.0.1 at a free port to the user "tester" with the
password "s3cret", and prints "Serving FTP on 127.0.0.1 port N" first."""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    logging.disable(logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user("tester", "s3cret", sys.argv[1], perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), handler)
    print("Serving FTP on 127.0.0.1 port %d" % server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
