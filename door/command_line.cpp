#include "door/command_line.h"

#include "door/text_case.h"
#include "terminal/printable.h"

namespace door {
namespace {

CommandLine Error(const std::string& message) {
  CommandLine c;
  c.action = CommandLine::Action::kError;
  c.error = terminal::PrintableText(message);  // it echoes what was typed, onto the sysop's terminal
  return c;
}

bool ParseNode(const std::string& text, int16_t& node) {
  if (text.empty() || text.size() > 5) return false;
  long value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + (ch - '0');
  }
  if (value < 1 || value > 32767) return false;
  node = static_cast<int16_t>(value);
  return true;
}

bool ParseCharset(const std::string& text, int16_t& charset) {
  const std::string name = LowerCase(text);
  if (name == "cp437") charset = 0;
  else if (name == "utf-8" || name == "utf8") charset = 1;
  else if (name == "auto") charset = 2;
  else return false;
  return true;
}

}  // namespace

std::vector<std::string> SplitAtBlanks(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char ch : text) {
    if (ch == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

CommandLine ParseCommandLineText(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty() || trimmed[0] != '-') return ParseCommandLine({text});
  return ParseCommandLine(SplitAtBlanks(text));
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  std::string text;
  for (size_t i = 0; i < arguments.size(); ++i) text += (i > 0 ? " " : "") + arguments[i];
  CommandLine c;
  c.configPath = Trim(text);
  if (c.configPath.empty() || c.configPath[0] != '-') return c;
  c.configPath.clear();

  // Blank arguments add nothing to the text the rule above looked at.
  std::vector<std::string> args;
  for (const std::string& a : arguments)
    if (!Trim(a).empty()) args.push_back(a);

  bool charsetGiven = false;  // even as cp437, the default
  bool onlyPaths = false;  // after "--"
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyPaths || a[0] != '-') {
      if (!c.configPath.empty())
        return Error("only one configuration file, but '" + a + "' follows '" + c.configPath + "'");
      c.configPath = Trim(a);
      continue;
    }
    if (a == "--") {
      onlyPaths = true;
      continue;
    }
    if (a == "--help") {
      c.action = CommandLine::Action::kHelp;
      return c;
    }
    if (a == "--version") {
      c.action = CommandLine::Action::kVersion;
      return c;
    }
    if (a == "--local") {
      c.local = true;
      continue;
    }
    // The option's name and its value: "-D PATH", "-DPATH", "--dropfile PATH", "--dropfile=PATH".
    std::string name, value;
    bool attached = false;
    if (a.rfind("--", 0) == 0) {
      const size_t eq = a.find('=');
      name = a.substr(0, eq);
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
        attached = true;
      }
    } else {
      name = a.substr(0, 2);
      if (a.size() > 2) {
        value = a.substr(2);
        attached = true;
      }
    }
    const bool drop = name == "-D" || name == "--dropfile";
    const bool node = name == "-N" || name == "--node";
    const bool charset = name == "--charset";
    const bool server = name == "--server";
    const bool connect = name == "--connect";
    if (!drop && !node && !charset && !server && !connect) return Error("unknown option '" + a + "'");
    if (!attached) {
      if (i + 1 >= args.size()) return Error("option '" + name + "' needs a value");
      value = args[++i];
    }
    value = Trim(value);
    if (value.empty()) return Error("option '" + name + "' needs a value");
    if (server) {
      c.serverFile = value;
    } else if (connect) {
      const size_t colon = value.rfind(':');
      const std::string port = colon == std::string::npos ? "" : value.substr(colon + 1);
      const bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
      if (colon == 0 || !digits || std::stol(port) < 1 || std::stol(port) > 65535)
        return Error("connect '" + value + "' is not ADDRESS:PORT");
      c.connect = value;
    } else if (drop) {
      c.dropFile = value;
    } else if (node) {
      if (!ParseNode(value, c.node)) return Error("node '" + value + "' is not a number from 1 to 32767");
    } else {
      charsetGiven = true;
      if (!ParseCharset(value, c.charset)) return Error("character set '" + value + "' is not one of cp437, utf-8, auto");
    }
  }
  if (!c.serverFile.empty()) {
    // The server file says everything a configuration file, drop file,
    // node or character set would.
    if (!c.configPath.empty() || !c.dropFile.empty() || c.node != 0 || charsetGiven || c.local || !c.connect.empty())
      return Error("--server takes no configuration file, -D, -N, --charset, --local or --connect");
    return c;
  }
  if (c.configPath.empty()) return Error("no configuration file given");
  return c;
}

}  // namespace door
