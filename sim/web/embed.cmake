# Turns the web remote's page files into a C++ source file, so that the
# simulator serves its page without reading anything at run time.
#   cmake -DOUT=file.cpp -DDIR=folder -DFILES=a.html,b.css -P embed.cmake
# Defines sim::web::pageFile and sim::web::pageFileNames (sim/web.h).
set(body "// Generated at build time from sim/web/: the web remote's page files.\n")
string(APPEND body "#include <cstddef>\n#include <string>\n#include <vector>\n\n#include \"sim/web.h\"\n\nnamespace {\n")
set(table "")
string(REPLACE "," ";" FILES "${FILES}")
set(i 0)
foreach(name ${FILES})
  file(READ "${DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR size "${len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Break the byte list into lines of 32 bytes.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char kFile${i}[] = {\n${bytes}0};\n")
  string(APPEND table "    {\"${name}\", kFile${i}, ${size}},\n")
  math(EXPR i "${i} + 1")
endforeach()
string(APPEND body "struct File {\n  const char *name;\n  const unsigned char *data;\n  size_t size;\n};\n")
string(APPEND body "const File kFiles[] = {\n${table}};\n}  // namespace\n\n")
string(APPEND body "bool sim::web::pageFile(const std::string &name, const unsigned char *&data, size_t &size) {\n")
string(APPEND body "  for (const File &f : kFiles)\n    if (name == f.name) {\n      data = f.data;\n      size = f.size;\n      return true;\n    }\n  return false;\n}\n\n")
string(APPEND body "std::vector<std::string> sim::web::pageFileNames() {\n  std::vector<std::string> names;\n")
string(APPEND body "  for (const File &f : kFiles) names.push_back(f.name);\n  return names;\n}\n")
file(WRITE "${OUT}" "${body}")
