"""A scripted stand-in for an OpenAI-style chat-completions service, on the loopback interface.

The module's "local" backend sends to port 11434 of the loopback host, so the tests start this
server there. It runs in a child process: a conversion holds the interpreter lock for the whole
call, so a server thread in the test's own process could not answer.

Each request is recorded; the answer is built from a document: the sections that the user prompt
asks for are taken from it, so the two group requests and the retry request each get their own
part. Scripted replies (status and body) can be queued to override that. The test changes the
script with `set(...)` between calls; the server reads it at every request.
"""
import http.server
import json
import os
import re
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

PORT = 11434
SECTIONS_RE = re.compile(r"Extract ONLY these sections[^:]*: (.*?)\.\nOutput as JSON", re.S)


def chat_answer(content):
    return json.dumps({"choices": [{"message": {"role": "assistant", "content": content}}]})


def sections_in(user_prompt):
    m = SECTIONS_RE.search(user_prompt)
    return m.group(1).split(", ") if m else None


class FakeModel:
    def __init__(self, document=None):
        self._dir = tempfile.mkdtemp(prefix="fake-model-")
        self._config = os.path.join(self._dir, "config.json")
        self._log = os.path.join(self._dir, "requests.jsonl")
        self._version = 0
        self._script = {"document": document or {}, "replies": [], "section_text": {}, "correction_reply": None}
        self._write()

    def set(self, **changes):
        """Changes the script: document, replies [(status, body)], section_text {key: raw JSON},
        correction_reply (the content of the answer to any request that asks for no sections)."""
        self._script.update(changes)
        self._write()

    def _write(self):
        self._version += 1
        tmp = self._config + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump({"version": self._version, **self._script}, f, ensure_ascii=False)
        os.replace(tmp, self._config)

    @property
    def requests(self):
        if not os.path.exists(self._log):
            return []
        with open(self._log, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def sections_asked(self):
        return [s for s in (sections_in(r["user"]) for r in self.requests) if s is not None]

    def __enter__(self):
        self._proc = subprocess.Popen([sys.executable, __file__, self._config, self._log])
        deadline = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", PORT), timeout=0.2).close()
                return self
            except OSError:
                if self._proc.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("fake model server did not start")
                time.sleep(0.05)

    def __exit__(self, *exc):
        self._proc.terminate()
        self._proc.wait(timeout=10)
        return False


# ---- the server process --------------------------------------------------------------------------

class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def _serve(config_path, log_path):
    lock = threading.Lock()
    state = {"version": None, "replies": []}

    def answer(body):
        with open(config_path, encoding="utf-8") as f:
            script = json.load(f)
        messages = body.get("messages", [])
        system = next((m.get("content", "") for m in messages if m.get("role") == "system"), "")
        user = next((m.get("content", "") for m in messages if m.get("role") == "user"), "")
        with lock:
            with open(log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps({"body": body, "system": system, "user": user}, ensure_ascii=False) + "\n")
            if state["version"] != script["version"]:
                state["version"] = script["version"]
                state["replies"] = list(script["replies"])
            if state["replies"]:
                status, text = state["replies"].pop(0)
                return status, text
        keys = sections_in(user)
        if keys is None:
            return 200, chat_answer(script["correction_reply"] or "[]")
        parts = []
        for key in keys:
            if key in script["section_text"]:
                parts.append(json.dumps(key) + ": " + script["section_text"][key])
            elif key in script["document"]:
                parts.append(json.dumps(key) + ": " + json.dumps(script["document"][key], ensure_ascii=False))
        return 200, chat_answer("{" + ", ".join(parts) + "}")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            raw = self.rfile.read(length)
            try:
                body = json.loads(raw)
            except ValueError:
                body = {}
            status, text = answer(body)
            data = text.encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def log_message(self, *args):
            pass

    server = _Server(("127.0.0.1", PORT), Handler)
    server.serve_forever()


if __name__ == "__main__":
    _serve(sys.argv[1], sys.argv[2])
