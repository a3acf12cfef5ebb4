# Speech: a key's time to its sound, through eSpeak NG and ALSA's file plugin.
add_executable(speech_bench ${CMAKE_CURRENT_LIST_DIR}/speech_bench.cpp)
target_link_libraries(speech_bench PRIVATE bench_driver)
add_dependencies(speech_bench morvane)
