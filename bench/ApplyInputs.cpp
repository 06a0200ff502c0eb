/*
 * Turns a sample of printed JSON objects into an input of any length, by splitting each object's
 * text once around its file name and then writing the two pieces round a fresh name for each copy.
 * The parsing is all done up front: ObjectsOf reads the values and TemplateOf makes the halves, so
 * the write loop handles plain text only.
 */
#include "bench/ApplyInputs.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace belvane::bench {
namespace {

// Keeps show's order of keys.
using Json = nlohmann::ordered_json;

constexpr const char* kNamePlaceholder = "<file name>";

// White space is skipped before the peek, so a final newline ends the loop instead of starting a
// parse that would fail. An array is opened one level: `[a, b]` and `a` then `b` on lines of their
// own both give two objects.
std::vector<Json> ObjectsOf(const std::string& printed) {
  std::vector<Json> objects;
  std::istringstream in(printed);
  while ((in >> std::ws).peek() != std::char_traits<char>::eof()) {
    Json value;
    in >> value;
    if (value.is_array()) {
      for (auto& element : value) objects.push_back(std::move(element));
    } else {
      objects.push_back(std::move(value));
    }
  }
  if (objects.empty()) throw std::runtime_error("show --json printed no objects");
  return objects;
}

// An object's text split where its file name goes.
struct Template {
  std::string before;
  std::string after;
};

Template TemplateOf(Json object) {
  if (!object.is_object()) throw std::runtime_error("show --json printed something other than objects");
  // Keeps the key's place when the object has one, and adds it at the end otherwise.
  object["file"] = kNamePlaceholder;
  // Any other spelling of the name would be taken over this one and name the same few files.
  object.erase("file_base64");
  const std::string text = object.dump();
  const std::string quoted = std::string("\"") + kNamePlaceholder + "\"";
  const auto at = text.find(quoted);
  return {text.substr(0, at + 1), text.substr(at + quoted.size() - 1)};
}

}  // namespace

void WriteObjectsAfterFault(const std::string& path, const std::string& printed, std::size_t count,
                            JsonForm form) {
  std::vector<Template> templates;
  for (auto& object : ObjectsOf(printed)) templates.push_back(TemplateOf(std::move(object)));
  const bool lines = form == JsonForm::Lines;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << (lines ? "" : "[\n") << "{\"file\": \"first.vqf\", \"title\": 0}";
  const char* between = lines ? "\n" : ",\n";
  for (std::size_t i = 0; i < count; ++i) {
    // With 3 templates, i = 4 takes templates[1] and the name p0000004.vqf. The name goes in
    // unescaped, which holds because it has no character JSON would escape.
    const Template& shape = templates[i % templates.size()];
    char name[32];
    std::snprintf(name, sizeof name, "p%07zu.vqf", i);
    out << between << shape.before << name << shape.after;
  }
  out << (lines ? "\n" : "\n]\n");
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace belvane::bench
