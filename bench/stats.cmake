# The statistics: the cost of writing a line at its end and the statistics
# screen opening on a generated database of 100,000 lines.
add_executable(stats_bench ${CMAKE_CURRENT_LIST_DIR}/stats_bench.cpp)
target_link_libraries(stats_bench PRIVATE shell)
target_compile_definitions(stats_bench PRIVATE MORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
