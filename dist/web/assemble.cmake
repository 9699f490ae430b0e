# Fills the page's folder anew and packs it (see CMakeLists.txt here).
file(REMOVE_RECURSE ${site})
file(MAKE_DIRECTORY ${site}/licenses)

foreach(f IN LISTS page_files)
    file(COPY ${page}/${f} DESTINATION ${site})
endforeach()
file(COPY ${program}/romachika.wasm DESTINATION ${site})
execute_process(COMMAND ${terser} ${program}/romachika.js --compress --mangle -o ${site}/romachika.js
    COMMAND_ERROR_IS_FATAL ANY)
file(COPY ${qt}/plugins/platforms/qtloader.js DESTINATION ${site})
file(COPY_FILE ${face} ${site}/romachika-gothic.ttf)
file(COPY_FILE ${icon_svg} ${site}/icon.svg)
file(COPY_FILE ${icon_256} ${site}/icon-256.png)
file(COPY_FILE ${icon_128} ${site}/icon-128.png)

file(READ ${face_copyright} licence)
file(WRITE ${site}/romachika-gothic-LICENSE.txt
"romachika-gothic.ttf (Romachika Gothic) is derived from IPA P Gothic
(ipagp.ttf), as Debian's package fonts-ipafont-gothic ships it: cut down to
the characters this program and its page show, and renamed. It is distributed
under the IPA Font License Agreement v1.0, whose full text follows in Debian's
copyright file of that package. about.html tells how to use the original face
in its place.

romachika-gothic.ttf（Romachika Gothic）は、Debian の fonts-ipafont-gothic
パッケージの IPA Pゴシック（ipagp.ttf）から、このプログラムとページが表示する
文字だけを取り出して名前を変えた派生フォントです。IPAフォントライセンスv1.0
に従って配布します。ライセンスの全文は、以下のパッケージの著作権ファイルにあり
ます。元のフォントに置き換える方法は about.html にあります。

----------------------------------------------------------------------------
${licence}")
file(COPY ${qt}/licenses/ DESTINATION ${site}/licenses)
file(COPY_FILE ${copyright} ${site}/licenses/romachika-copyright.txt)

# The service worker names this version by the digest of every other file,
# so that any change makes a new version.
file(GLOB_RECURSE files RELATIVE ${site} ${site}/*)
list(SORT files)
set(digests "")
set(listed "'./'")
foreach(f IN LISTS files)
    file(SHA256 ${site}/${f} d)
    string(APPEND digests "${d} ${f}\n")
    string(APPEND listed ", '${f}'")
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
