// Canned answers for commands "run" on a device; nothing is ever executed.
#include "agent/simulated_shell.hpp"

#include <sstream>
#include <vector>

#include "agent/text.hpp"

namespace agent {
namespace {

// Returns the first listed key whose value is a JSON string, so a present but non-string value is
// skipped rather than taken; the fallback is used only when no key qualifies.
std::string text_member(const nlohmann::json& record, std::initializer_list<const char*> keys,
                        const std::string& fallback) {
  for (const char* key : keys) {
    const auto it = record.find(key);
    if (it != record.end() && it->is_string()) return *it;
  }
  return fallback;
}

// Splits on runs of whitespace, dropping leading and trailing blanks, so "  ls   -la " gives
// {"ls", "-la"}.
std::vector<std::string> words(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

}  // namespace

ShellOutput simulate_command(const nlohmann::json& device, const std::string& command,
                             std::chrono::system_clock::time_point now) {
  // Earlier keys win: a record with both "os" and "platform" as strings answers with "os".
  const std::string os = text_member(device, {"os", "platform"}, "linux");
  const std::string host = text_member(device, {"name", "device_name", "hostname"}, "device");
  const std::string ip = text_member(device, {"virtual_ip", "virtualIP", "ip"}, "100.64.0.10");
  // Only the exact lower-case spelling "windows" selects the Windows replies; every other value
  // takes the Unix branch below.
  const bool windows = os == "windows";
  const std::vector<std::string> argv = words(command);
  const std::string name = argv.empty() ? "" : argv.front();
  // The text after the first word, trimmed: "  echo hi  there " finds "echo" at 2, cuts at 6 and
  // gives "hi  there" with its inner spacing kept. An empty command finds "" at 0 and gives "".
  const std::string rest = trim(command.substr(std::min(command.size(), command.find(name) + name.size())));

  // These four answer on every OS and match on the first word only, so their arguments are ignored
  // except by echo.
  if (name == "echo") return {rest + "\n", "", 0};
  if (name == "hostname") return {host + "\n", "", 0};
  if (name == "whoami") return {windows ? host + "\\lumen\n" : std::string("lumen\n"), "", 0};
  if (name == "date") return {iso_time(now) + "\n", "", 0};
  if (windows) {
    if (name == "ver") return {"\nMicrosoft Windows [Version 10.0.22631.3447]\n", "", 0};
    // With an argument, cd falls through to the not-recognized reply.
    if (name == "cd" && argv.size() == 1) return {"C:\\Users\\lumen\n", "", 0};
    if (name == "dir")
      return {" Directory of C:\\Users\\lumen\n\n05/01/2024  09:12 AM    <DIR>          Documents\n"
              "05/01/2024  09:12 AM    <DIR>          Downloads\n04/28/2024  06:40 PM        24,117,248 game-save.dat\n",
              "", 0};
    if (name == "ipconfig")
      return {"Lumenvale Mesh adapter:\n   IPv4 Address. . . . . . . . . . . : " + ip + "\n", "", 0};
    // Any other Windows command fails with exit code 1 and the message on stderr.
    return {"", "'" + name + "' is not recognized as an internal or external command,\noperable program or batch file.\n", 1};
  }
  // Any OS value other than "darwin" or "freebsd" reports Linux.
  const std::string kernel = os == "darwin" ? "Darwin" : os == "freebsd" ? "FreeBSD" : "Linux";
  // From here the whole command text is compared, so only these exact spellings match; "uname  -a"
  // falls through to the not-found reply.
  if (command == "uname") return {kernel + "\n", "", 0};
  if (command == "uname -a") {
    if (os == "darwin")
      return {"Darwin " + host + " 23.4.0 Darwin Kernel Version 23.4.0; RELEASE_ARM64_T6000 arm64\n", "", 0};
    if (os == "freebsd") return {"FreeBSD " + host + " 14.0-RELEASE FreeBSD 14.0-RELEASE amd64\n", "", 0};
    return {"Linux " + host + " 6.1.0-21-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.90-1 x86_64 GNU/Linux\n", "", 0};
  }
  if (command == "pwd") return {os == "darwin" ? "/Users/lumen\n" : "/home/lumen\n", "", 0};
  if (command == "ls") return {"Desktop\nDocuments\nDownloads\nnotes.md\n", "", 0};
  if (command == "ls -la")
    return {"total 24\ndrwxr-xr-x  6 lumen lumen 4096 May  1 09:12 .\ndrwxr-xr-x  3 root  root  4096 Jan  9 17:03 ..\n"
            "drwxr-xr-x  2 lumen lumen 4096 Apr 30 21:47 Documents\n-rw-r--r--  1 lumen lumen 1536 Apr 29 08:15 notes.md\n",
            "", 0};
  if (command == "uptime") return {" 14:05:11 up 12 days,  3:41,  1 user,  load average: 0.18, 0.22, 0.19\n", "", 0};
  if (command == "df -h")
    return {"Filesystem      Size  Used Avail Use% Mounted on\n/dev/nvme0n1p2  468G  211G  234G  48% /\n", "", 0};
  if (command == "ip addr" || command == "ifconfig")
    return {"lumen0: flags=4305<UP,POINTOPOINT,RUNNING,NOARP,MULTICAST>  mtu 1280\n        inet " + ip + "/10\n", "", 0};
  // Without a file name, cat reaches the not-found reply and its exit code 127.
  if (name == "cat" && argv.size() > 1)
    return {"", "cat: " + argv[1] + ": No such file or directory\n", 1};
  // Unknown commands fail with 127, and only the shell name in the message depends on the OS.
  if (os == "darwin") return {"", "zsh: command not found: " + name + "\n", 127};
  return {"", "bash: " + name + ": command not found\n", 127};
}

}  // namespace agent
