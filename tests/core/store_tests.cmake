tarvelo_add_test(test_store SOURCES test_store.cpp LIBS tarvelo_core)

add_executable(lock_holder lock_holder.cpp)
target_link_libraries(lock_holder PRIVATE tarvelo_core)
tarvelo_add_test(test_instance_lock SOURCES test_instance_lock.cpp LIBS tarvelo_core)
target_compile_definitions(test_instance_lock PRIVATE LOCK_HOLDER="$<TARGET_FILE:lock_holder>")
add_dependencies(test_instance_lock lock_holder)
