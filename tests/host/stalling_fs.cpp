// A home on a file system that stops answering when told: a FUSE server holding one file,
// ".lumenvale/credentials.json", whose look-up or read it can leave pending until told to answer.
// Usage: stalling-fs MOUNTPOINT PORT. It prints "mounted" once serving, then reads commands on
// standard input, one a line:
//   stall lookup | stall read   hold every later look-up of the file, or read of it
//   answer                      answer what is held, and hold nothing more; a held read gets
//                               the bytes the file held when the read arrived
//   port N                      the file names port N from now on
// It prints "done " and the command once the command has taken effect, and "held lookup" or
// "held read" for each request it holds; it unmounts on SIGTERM, SIGINT or the end of its input.
#define FUSE_USE_VERSION 35
#include <fuse3/fuse_lowlevel.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr fuse_ino_t root_ino = FUSE_ROOT_ID, folder_ino = 2, file_ino = 3;

enum class Stall { none, lookup, read };

struct Held {
  fuse_req_t request;
  Stall kind;
  std::size_t size = 0;
  off_t offset = 0;
  std::string content;  // a read's: the file as it was when the read arrived
};

std::mutex lock;
Stall stall = Stall::none;
std::vector<Held> held;
std::string content;
fuse_session* session = nullptr;

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// Callers hold `lock`: the file's size changes with "port".
struct stat attributes(fuse_ino_t ino) {
  struct stat info {};
  info.st_ino = ino;
  if (ino == file_ino) {
    info.st_mode = S_IFREG | 0644;
    info.st_nlink = 1;
    info.st_size = static_cast<off_t>(content.size());
  } else {
    info.st_mode = S_IFDIR | 0755;
    info.st_nlink = 2;
  }
  return info;
}

// No look-up or attribute is cached by the kernel, so every open asks again.
void reply_entry(fuse_req_t request, fuse_ino_t ino) {
  fuse_entry_param entry{};
  entry.ino = ino;
  entry.attr = attributes(ino);
  fuse_reply_entry(request, &entry);
}

std::string file_naming(const std::string& port) { return "{\"local_http_port\": " + port + "}\n"; }

void reply_read(fuse_req_t request, std::size_t size, off_t offset, const std::string& bytes) {
  const std::size_t start = std::min(bytes.size(), static_cast<std::size_t>(offset));
  const std::size_t count = std::min(size, bytes.size() - start);
  fuse_reply_buf(request, bytes.data() + start, count);
}

bool hold(fuse_req_t request, Stall kind, std::size_t size = 0, off_t offset = 0) {
  std::lock_guard guard(lock);
  if (stall != kind) return false;
  held.push_back({request, kind, size, offset, content});
  say(kind == Stall::lookup ? "held lookup" : "held read");
  return true;
}

void on_lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
  if (parent == root_ino && std::strcmp(name, ".lumenvale") == 0) return reply_entry(request, folder_ino);
  if (parent == folder_ino && std::strcmp(name, "credentials.json") == 0) {
    if (hold(request, Stall::lookup)) return;
    std::lock_guard guard(lock);
    return reply_entry(request, file_ino);
  }
  fuse_reply_err(request, ENOENT);
}

void on_getattr(fuse_req_t request, fuse_ino_t ino, fuse_file_info*) {
  std::lock_guard guard(lock);
  const struct stat info = attributes(ino);
  fuse_reply_attr(request, &info, 0);
}

void on_open(fuse_req_t request, fuse_ino_t ino, fuse_file_info* file) {
  if (ino != file_ino) return static_cast<void>(fuse_reply_err(request, EISDIR));
  file->direct_io = 1;  // every read reaches this server, none is served from the page cache
  fuse_reply_open(request, file);
}

void on_read(fuse_req_t request, fuse_ino_t, std::size_t size, off_t offset, fuse_file_info*) {
  if (hold(request, Stall::read, size, offset)) return;
  std::lock_guard guard(lock);
  reply_read(request, size, offset, content);
}

void answer_held() {
  std::lock_guard guard(lock);
  stall = Stall::none;
  for (const Held& request : held) {
    if (request.kind == Stall::lookup)
      reply_entry(request.request, file_ino);
    else
      reply_read(request.request, request.size, request.offset, request.content);
  }
  held.clear();
}

void read_commands() {
  for (std::string line; std::getline(std::cin, line);) {
    if (line == "stall lookup" || line == "stall read") {
      std::lock_guard guard(lock);
      stall = line == "stall lookup" ? Stall::lookup : Stall::read;
    } else if (line == "answer") {
      answer_held();
    } else if (line.starts_with("port ")) {
      std::lock_guard guard(lock);
      content = file_naming(line.substr(5));
    } else {
      continue;
    }
    say(("done " + line).c_str());
  }
  answer_held();
  fuse_session_exit(session);
  ::kill(::getpid(), SIGTERM);  // wakes the loop from its read of the device
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: stalling-fs MOUNTPOINT PORT\n");
    return 2;
  }
  content = file_naming(argv[2]);

  fuse_lowlevel_ops operations{};
  operations.lookup = on_lookup;
  operations.getattr = on_getattr;
  operations.open = on_open;
  operations.read = on_read;

  char program[] = "stalling-fs";
  char* fuse_argv[] = {program, nullptr};
  fuse_args args = FUSE_ARGS_INIT(1, fuse_argv);
  session = fuse_session_new(&args, &operations, sizeof operations, nullptr);
  if (!session || fuse_set_signal_handlers(session) != 0 || fuse_session_mount(session, argv[1]) != 0) {
    std::fprintf(stderr, "stalling-fs: cannot mount %s\n", argv[1]);
    return 1;
  }
  say("mounted");
  std::thread(read_commands).detach();
  const int result = fuse_session_loop(session);
  fuse_session_unmount(session);
  fuse_remove_signal_handlers(session);
  fuse_session_destroy(session);
  return result < 0 ? 1 : 0;
}
