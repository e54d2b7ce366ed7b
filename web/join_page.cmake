# Joins the page's script parts (web/page/*.js, in the order given) into the one script the
# page carries, inside one function: the parts share its names, and the compiled intro's
# glue, which runs in the page's own scope, sees none of them.
# Usage: cmake -DOUT=page.js "-DPARTS=a.js;b.js" -P join_page.cmake
set(text "// The page's script, joined from web/page/ by web/join_page.cmake.\n(function () {\n  'use strict';\n")
foreach(part IN LISTS PARTS)
  file(READ "${part}" body)
  get_filename_component(name "${part}" NAME)
  string(APPEND text "\n// ---- ${name} ----\n\n${body}")
endforeach()
string(APPEND text "})();\n")
file(WRITE "${OUT}.part" "${text}")
file(RENAME "${OUT}.part" "${OUT}")
