v = list(range(1, 31))
w = list(range(1, 31))
for _ in range(100000):
    v = [a + b for a, b in zip(v, w)]
print(v[29])
