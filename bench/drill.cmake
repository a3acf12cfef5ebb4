# The drill: how natural its lines are and how the focus is carried, on every
# shipped layout, and a simulated learner taught by it and by a model of the
# reference web tutor's policy.
add_executable(drill_bench ${CMAKE_CURRENT_LIST_DIR}/drill_bench.cpp)
target_link_libraries(drill_bench PRIVATE practice)
target_compile_definitions(drill_bench PRIVATE MORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
