"""A real XMLTV guide made current for the guide benchmarks: its dates moved by whole days so that
its first day is yesterday, since the player keeps only the days around now."""

import datetime
import gzip
import re


def moved_to_yesterday(path):
    """The uncompressed text of the gzipped guide at path, every start and stop moved alike."""
    text = gzip.open(path, "rb").read()
    first = re.search(rb'start="(\d{8})', text).group(1).decode()
    days = (datetime.date.today() - datetime.timedelta(days=1)
            - datetime.datetime.strptime(first, "%Y%m%d").date()).days

    def moved(match):
        when = datetime.datetime.strptime(match.group(2).decode(), "%Y%m%d%H%M%S") + datetime.timedelta(days=days)
        return match.group(1) + when.strftime("%Y%m%d%H%M%S").encode()

    return re.sub(rb'((?:start|stop)=")(\d{14})', moved, text)
