# Fills the page's folder anew and packs it (see CMakeLists.txt here).
file(REMOVE_RECURSE ${site})
file(MAKE_DIRECTORY ${site}/licenses)

foreach(f IN LISTS page_files)
    file(COPY ${page}/${f} DESTINATION ${site})
endforeach()
file(COPY ${program}/romachika.wasm DESTINATION ${site})
execute_process(COMMAND ${terser} ${program}/romachika.js --compress --mangle -o ${site}/romachika.js
    COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${face} ${site}/romachika-gothic.woff2)
file(COPY_FILE ${icon_svg} ${site}/icon.svg)
file(COPY_FILE ${icon_256} ${site}/icon-256.png)
file(COPY_FILE ${icon_128} ${site}/icon-128.png)

file(READ ${face_copyright} licence)
file(WRITE ${site}/romachika-gothic-LICENSE.txt
"romachika-gothic.woff2 (Romachika Gothic) is derived from IPA P Gothic
(ipagp.ttf), as Debian's package fonts-ipafont-gothic ships it: cut down to
the characters this program and its page show, renamed, and stored as WOFF2.
It is distributed under the IPA Font License Agreement v1.0, whose full text
follows in Debian's copyright file of that package. about.html tells how to
use the original face in its place.

romachika-gothic.woff2（Romachika Gothic）は、Debian の fonts-ipafont-gothic
パッケージの IPA Pゴシック（ipagp.ttf）から、このプログラムとページが表示する
文字だけを取り出して名前を変え、WOFF2 形式にした派生フォントです。IPAフォント
ライセンスv1.0 に従って配布します。ライセンスの全文は、以下のパッケージの著作権
ファイルにあります。元のフォントに置き換える方法は about.html にあります。

----------------------------------------------------------------------------
${licence}")
file(COPY_FILE ${copyright} ${site}/licenses/romachika-copyright.txt)
file(COPY_FILE ${emscripten_copyright} ${site}/licenses/emscripten-copyright.txt)

# The exact Debian packages the program and the face come from.
function(package_version name out)
    execute_process(COMMAND dpkg-query -W -f=\${Version} ${name} OUTPUT_VARIABLE v RESULT_VARIABLE failed)
    if(failed)
        set(v "(unknown)")
    endif()
    set(${out} "${v}" PARENT_SCOPE)
endfunction()
package_version(emscripten emscripten_package)
package_version(fonts-ipafont-gothic face_package)
file(WRITE ${site}/licenses/SOURCES.txt
"romachika.wasm and romachika.js are built from this program's own source
(licenses/romachika-copyright.txt) with Debian's emscripten ${emscripten_package}
(clang ${emscripten_version}). Linked into them are parts of emscripten's C and C++
libraries as that package ships them: musl libc, LLVM's libc++ and libc++abi,
compiler-rt and emmalloc, under the licences in licenses/emscripten-copyright.txt
(Debian's copyright file of the package), and emscripten's JavaScript run-time
support (MIT, in the same file).

romachika-gothic.woff2 is cut from IPA P Gothic in Debian's fonts-ipafont-gothic
${face_package} (romachika-gothic-LICENSE.txt).

The source of these Debian packages: apt-get source emscripten fonts-ipafont-gothic
(Debian 13, trixie).
")

# The service worker names this version by the digest of every other file,
# so that any change makes a new version, and stores every file the page
# needs to work offline: all but the licence texts, which are read online.
file(GLOB_RECURSE files RELATIVE ${site} ${site}/*)
list(SORT files)
set(digests "")
set(listed "'./'")
foreach(f IN LISTS files)
    file(SHA256 ${site}/${f} d)
    string(APPEND digests "${d} ${f}\n")
    if(NOT f MATCHES "^licenses/|LICENSE")
        string(APPEND listed ", '${f}'")
    endif()
endforeach()
string(SHA256 all "${digests}")
string(SUBSTRING ${all} 0 16 WEB_VERSION)
set(WEB_FILES "${listed}")
configure_file(${page}/sw.js.in ${site}/sw.js @ONLY)

get_filename_component(site_name ${site} NAME)
get_filename_component(site_parent ${site} DIRECTORY)
file(REMOVE ${zip})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${site_name}
                WORKING_DIRECTORY ${site_parent} COMMAND_ERROR_IS_FATAL ANY)
