#ZQAscii 1
[Info]
SampleID	line one
line two
[Data]
WL	Int
380	1
