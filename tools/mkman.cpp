// SPDX-License-Identifier: GPL-3.0-or-later
// mkman -- the manual page with the manual's tables put in, so that the
// keys, options and files are written once, in docs/manual.md.
//
//   mkman MANUAL PAGE OUT
//
// A table of the manual that goes into the page follows a line
// "<!-- man NAME -->" ("<!-- man NAME italic -->" for file names, which
// the page sets in italics); the page names where it goes with a line
// ".\" manual: NAME", or ".\" manual: NAME WIDTH" for terms set in a
// column of that many ens.  Each table has two columns, a term and what it
// means, and becomes a list of .TP paragraphs: code in the term in bold
// (its placeholders, words in capitals, in italics), plain words (key
// names) in bold one by one; the meaning as a sentence.  Every table must
// go somewhere and every place must get a table.  Exit status 0, or 1 with
// a message naming the file and line.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Table {
  bool italic = false;
  std::vector<std::pair<std::string, std::string>> rows;
  bool used = false;
};

std::string where;  // "file:line" of the fault being reported

bool fail(const std::string& what) {
  std::fprintf(stderr, "mkman: %s: %s\n", where.c_str(), what.c_str());
  return false;
}

bool read_lines(const std::string& path, std::vector<std::string>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mkman: cannot read %s\n", path.c_str());
    return false;
  }
  std::string line;
  while (std::getline(in, line)) out->push_back(line);
  return true;
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool all_capitals(const std::string& w) {
  if (w.empty()) return false;
  for (char c : w)
    if (c < 'A' || c > 'Z') return false;
  return true;
}

// Text as roff sees it: a backslash printed as one, hyphens in code as
// minus signs (what a reader types).
std::string escape(const std::string& s, bool code) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\e";
    else if (c == '-' && code) out += "\\-";
    else out += c;
  }
  return out;
}

// Words of code: bold, placeholders (words in capitals after the first,
// "--home DIR") in italics; all italic for files.
std::string code_words(const std::string& code, bool italic, std::set<std::string>* placeholders) {
  std::string out, word;
  bool first = true;
  auto flush = [&] {
    if (word.empty()) return;
    bool holder = !first && all_capitals(word);
    first = false;
    if (holder && placeholders) placeholders->insert(word);
    out += std::string(holder || italic ? "\\fI" : "\\fB") + escape(word, true) + "\\fR";
    word.clear();
  };
  for (char c : code) {
    if (c == ' ' || c == '=' || c == '|') {
      flush();
      out += c;
    } else {
      word += c;
    }
  }
  flush();
  return out;
}

// A term: its code spans, or its plain words separated by commas.
bool term_text(const std::string& cell, bool italic, std::string* out, std::set<std::string>* placeholders) {
  out->clear();
  if (cell.find('`') == std::string::npos) {
    std::stringstream items(cell);
    std::string item;
    bool first = true;
    while (std::getline(items, item, ',')) {
      item = trim(item);
      if (item.empty()) return fail("an empty key name");
      *out += (first ? "" : ", ") + std::string("\\fB") + escape(item, false) + "\\fR";
      first = false;
    }
    return true;
  }
  size_t at = 0;
  while (at < cell.size()) {
    size_t open = cell.find('`', at);
    if (open == std::string::npos) {
      *out += escape(cell.substr(at), false);
      break;
    }
    size_t close = cell.find('`', open + 1);
    if (close == std::string::npos) return fail("a ` without its end");
    *out += escape(cell.substr(at, open - at), false);
    *out += code_words(cell.substr(open + 1, close - open - 1), italic, placeholders);
    at = close + 1;
  }
  return true;
}

// A meaning: code in bold, links as their text, the term's placeholders
// in italics; a sentence with a capital and a full stop, one a line.
bool meaning_text(const std::string& cell, const std::set<std::string>& placeholders, std::string* out) {
  std::string s;
  size_t i = 0;
  while (i < cell.size()) {
    char c = cell[i];
    if (c == '`') {
      size_t close = cell.find('`', i + 1);
      if (close == std::string::npos) return fail("a ` without its end");
      s += code_words(cell.substr(i + 1, close - i - 1), false, nullptr);
      i = close + 1;
    } else if (c == '[' && cell.find("](", i) != std::string::npos) {
      size_t mid = cell.find("](", i), end = cell.find(')', mid);
      if (end == std::string::npos) return fail("a link without its end");
      s += escape(cell.substr(i + 1, mid - i - 1), false);
      i = end + 1;
    } else if (std::isupper(static_cast<unsigned char>(c)) &&
               (i == 0 || !std::isalnum(static_cast<unsigned char>(cell[i - 1])))) {
      size_t end = i;
      while (end < cell.size() && std::isalnum(static_cast<unsigned char>(cell[end]))) end++;
      std::string word = cell.substr(i, end - i);
      s += placeholders.count(word) ? "\\fI" + word + "\\fR" : escape(word, false);
      i = end;
    } else {
      s += escape(std::string(1, c), false);
      i++;
    }
  }
  if (s.empty()) return fail("a row without its meaning");
  if (std::islower(static_cast<unsigned char>(s[0]))) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
  if (s.back() != '.') s += '.';
  // One sentence a line, as roff wants them.
  std::string lines;
  for (size_t k = 0; k < s.size(); k++) {
    lines += s[k];
    if (s[k] != '.' || k + 1 >= s.size() || s[k + 1] != ' ' || (k > 0 && s[k - 1] == '.')) continue;
    size_t next = s.find_first_not_of(' ', k + 1);
    if (next == std::string::npos) break;
    lines += '\n';
    // A line that starts with a dot or a quote would be a request.
    if (s[next] == '.' || s[next] == '\'') lines += "\\&";
    k = next - 1;
  }
  *out = lines;
  return true;
}

// The cells of a table row, without the outer bars.
std::vector<std::string> cells(const std::string& row) {
  std::vector<std::string> out;
  std::string r = trim(row);
  if (r.size() < 2 || r.front() != '|' || r.back() != '|') return out;
  std::stringstream in(r.substr(1, r.size() - 2));
  std::string cell;
  while (std::getline(in, cell, '|')) out.push_back(trim(cell));
  return out;
}

bool read_tables(const std::string& path, std::map<std::string, Table>* tables) {
  std::vector<std::string> lines;
  if (!read_lines(path, &lines)) return false;
  for (size_t i = 0; i < lines.size(); i++) {
    const std::string& l = lines[i];
    if (l.rfind("<!-- man ", 0) != 0) continue;
    where = path + ":" + std::to_string(i + 1);
    std::stringstream words(l.substr(9));
    std::string name, style, end;
    words >> name >> style;
    if (style == "-->") style.clear();
    else words >> end;
    if (name.empty() || (!style.empty() && style != "italic") || (!style.empty() && end != "-->"))
      return fail("expected <!-- man NAME --> or <!-- man NAME italic -->");
    if (tables->count(name)) return fail("a second table named " + name);
    Table t;
    t.italic = style == "italic";
    size_t r = i + 1;
    if (r + 1 >= lines.size() || cells(lines[r]).size() != 2 || cells(lines[r + 1]).size() != 2)
      return fail("no table of two columns after the marker");
    for (r += 2; r < lines.size() && !trim(lines[r]).empty(); r++) {
      where = path + ":" + std::to_string(r + 1);
      for (char c : lines[r])
        if (static_cast<unsigned char>(c) > 126) return fail("a character the page cannot hold");
      std::vector<std::string> c = cells(lines[r]);
      if (c.size() != 2) return fail("a row without two cells");
      t.rows.emplace_back(c[0], c[1]);
    }
    if (t.rows.empty()) return fail("a table without rows");
    (*tables)[name] = t;
  }
  return true;
}

// \% in front of each word that holds code, so that no name is broken
// at the end of a line (in front of the word, with any bracket before the
// code: inside a word it would be a place to break).
std::string whole_names(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of(" \n", at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    if (word.find("\\f") != std::string::npos && word.rfind("\\&", 0) != 0) out += "\\%";
    out += word;
    if (end < text.size()) out += text[end];
    at = end + 1;
  }
  return out;
}

std::string roff(const Table& t, const std::string& width) {
  std::string out;
  for (const auto& [term, meaning] : t.rows) {
    std::set<std::string> placeholders;
    std::string a, b;
    if (!term_text(term, t.italic, &a, &placeholders) || !meaning_text(meaning, placeholders, &b)) return "";
    out += ".TP" + (width.empty() ? "" : " " + width) + "\n" + whole_names(a) + "\n" + whole_names(b) + "\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mkman MANUAL PAGE OUT\n");
    return 1;
  }
  std::map<std::string, Table> tables;
  if (!read_tables(argv[1], &tables)) return 1;
  std::vector<std::string> page;
  if (!read_lines(argv[2], &page)) return 1;
  std::string out;
  const std::string mark = ".\\\" manual: ";
  for (size_t i = 0; i < page.size(); i++) {
    if (page[i].rfind(mark, 0) != 0) {
      out += page[i] + "\n";
      continue;
    }
    where = std::string(argv[2]) + ":" + std::to_string(i + 1);
    std::stringstream words(page[i].substr(mark.size()));
    std::string name, width;
    words >> name >> width;
    if (!width.empty() && width.find_first_not_of("0123456789") != std::string::npos)
      return fail("a width that is no number: " + width), 1;
    auto t = tables.find(name);
    if (t == tables.end()) return fail("the manual has no table named " + name), 1;
    t->second.used = true;
    std::string text = roff(t->second, width);
    if (text.empty()) return 1;
    out += text;
  }
  where = argv[1];
  for (const auto& [name, t] : tables)
    if (!t.used) return fail("the page has no place for the table " + name), 1;
  std::ofstream file(argv[3], std::ios::binary);
  file << out;
  file.close();
  if (!file) {
    std::fprintf(stderr, "mkman: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
