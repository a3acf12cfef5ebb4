# The class server: the report over a million lines, a line's send, forty
# learners at once, typing with and without a server (a private cluster as
# the tests make it).
find_package(PostgreSQL REQUIRED)
find_package(SQLite3 REQUIRED)
add_executable(server_bench ${CMAKE_CURRENT_LIST_DIR}/server_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/server/pgcluster.cpp ${PROJECT_SOURCE_DIR}/tests/server/delay_proxy.cpp)
target_include_directories(server_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/server)
target_link_libraries(server_bench PRIVATE classroom PostgreSQL::PostgreSQL)
