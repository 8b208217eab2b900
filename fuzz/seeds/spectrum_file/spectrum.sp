#ZQAscii 1
[Info]
Kind	Spectrum
SampleID	S1
[Data]
WL	Int
380	1000
381	~
382	1.2345678901234567e+300
